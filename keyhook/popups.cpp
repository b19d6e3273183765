#include "keyhook/popups.h"

#include <cstring>
#include <vector>

#include "common/exchange_layout.h"
#include "common/messages.h"
#include "keyhook/visible_breaks.h"

namespace wordlark {
namespace {

// A text shown cut to max_len bytes with "..." after it when longer;
// a negative setting cuts nothing.
void append_cut(std::string* out, const char* text, uint32_t len, int32_t max_len) {
  const void* zero = std::memchr(text, 0, len);
  const uint32_t whole = zero ? static_cast<uint32_t>(static_cast<const char*>(zero) - text) : len;
  if (max_len > 0 && len > static_cast<uint32_t>(max_len)) {
    const uint32_t n = static_cast<uint32_t>(max_len) < whole ? static_cast<uint32_t>(max_len) : whole;
    out->append(text, n);
    out->append("...");
  } else {
    out->append(text, whole);
  }
}

int32_t border_x(Desktop& d) {
  return 2 * (d.system_metric(Metric::cx_edge) + d.system_metric(Metric::cx_dlgframe));
}
int32_t border_y(Desktop& d) {
  return 2 * (d.system_metric(Metric::cy_edge) + d.system_metric(Metric::cy_dlgframe));
}

// One exchange buffer for the length of one message. Writes only when the
// block it got is at least as large as asked (a name held elsewhere can
// come back smaller), and zeroes what it uses first (it may be reused).
class OutgoingBuffer {
 public:
  OutgoingBuffer(Desktop& d, const char* name, uint32_t size) : desktop_(d), size_(size) {
    if (desktop_.shared_create(name, size, &block_) && block_.base && block_.size >= size) {
      std::memset(block_.base, 0, size);
      usable_ = true;
    }
  }
  ~OutgoingBuffer() { close(); }
  OutgoingBuffer(const OutgoingBuffer&) = delete;
  OutgoingBuffer& operator=(const OutgoingBuffer&) = delete;

  bool usable() const { return usable_; }
  uint8_t* data() { return block_.base; }
  uint32_t size() const { return size_; }
  void close() {
    if (block_.base || block_.handle) desktop_.shared_close(&block_);
    block_ = SharedBlock{};
    usable_ = false;
  }

 private:
  Desktop& desktop_;
  SharedBlock block_;
  uint32_t size_;
  bool usable_ = false;
};

int refresh_with_dc(HookProcess& p, DeviceContext dc) {
  Desktop& d = *p.desktop;
  HookData& s = *p.shared;
  const Config& cfg = s.config;
  const CandidateList& list = p.candidates;
  const Composition& comp = p.composition;
  const uint32_t main = s.main_window;

  Size typed;
  if (!d.text_extent(dc, comp.c_str(), static_cast<int32_t>(comp.length()), &typed)) return 0;
  Point caret;
  if (!d.caret_screen_pos(&caret)) return 0;
  int32_t cx = caret.x;
  const int32_t cy = caret.y;

  const Candidate* cur = list.current();
  const bool has = cur != nullptr;
  // The screen is read at most once a refresh: it does not change between
  // the two places that need it, and reading it is slow on some systems.
  Size screen{};
  bool screen_known = false, screen_read = false;
  auto read_screen = [&]() {
    if (!screen_read) {
      screen_known = d.screen_size(&screen);
      screen_read = true;
    }
    return screen_known;
  };
  const uint32_t start = list.page_start();
  const uint32_t row_count = list.page_end() - start;
  int32_t content_width = 0, top = 0, side = kSideBelow;
  if (!has) {
    content_width = typed.cx;
    top = cy + typed.cy;
  } else {
    Size key;
    if (!d.text_extent(dc, cur->key(), static_cast<int32_t>(cur->key_len), &key)) return 0;
    if (!read_screen()) return 0;
    const uint32_t bottom = static_cast<uint32_t>(cy + typed.cy +
                                                  static_cast<int32_t>(row_count + 1) * key.cy);
    if (bottom > static_cast<uint32_t>(screen.cy)) {
      side = kSideAbove;
      top = cy - 2 * typed.cy;
    } else {
      top = cy + typed.cy;
    }
    content_width = key.cx;
  }

  uint32_t anchor = 0;
  if (cfg.fixed_windows) {
    side = kSideBelow;
    anchor = main;
  } else {
    if (read_screen() && cx + content_width > screen.cx && content_width < screen.cx)
      cx = screen.cx - content_width;
  }

  // The composition popup.
  {
    Size under;
    const int32_t margin = d.text_extent(dc, "__", 2, &under) ? under.cx : 0;
    const int32_t w = content_width + margin + border_x(d);
    const int32_t h = typed.cy + border_y(d);
    int32_t x = cx, y = top;
    Rect r;
    if (anchor && d.window_rect(anchor, &r)) {
      x = r.right;
      y = r.top;
    }
    if (d.move_window(s.comp_popup, x, y, w, h)) {
      s.comp_placement = CompPlacement{anchor, side, x, y, w, h};
    }
  }

  {
    TextSpan typed_span{comp.c_str(), comp.length()};
    TextSpan rest{nullptr, 0};
    uint32_t key_len = 0;
    if (has) {
      key_len = cur->key_len;
      const uint32_t n = comp.length() < key_len ? comp.length() : key_len;
      rest = TextSpan{cur->key() + n, key_len - n};
    }
    OutgoingBuffer buf(d, kCompBufferName, comp_buffer_size(comp.length(), has, key_len));
    if (buf.usable() && comp_buffer_write(buf.data(), buf.size(), typed_span, has ? &rest : nullptr))
      d.send_message(main, WM_COMP_PAINT, 0, 0);
  }

  if (!has) d.send_message(main, WM_CAND_HIDE, 0, 0);
  d.send_message(main, WM_CANDTIP_HIDE, 0, 0);
  if (!has) return 1;

  d.send_message(main, WM_CAND_INDEX, list.current_index, static_cast<intptr_t>(list.count()));

  Size w;
  if (!d.text_extent(dc, "W", 1, &w)) return 0;
  const int32_t row_height = w.cy;

  std::vector<std::string> rows(row_count);
  uint32_t widest = 0;
  for (uint32_t r = 0; r < row_count; ++r) {
    rows[r] = cand_row_text(list, start + r, cfg.max_candstr_len);
    if (rows[r].size() > rows[widest].size()) widest = r;
  }
  Size wide;
  if (!d.text_extent(dc, rows[widest].data(), static_cast<int32_t>(rows[widest].size()), &wide) ||
      wide.cx == 0)
    return 0;
  const int32_t rows_width = wide.cx;
  const int32_t rows_height = static_cast<int32_t>(row_count) * row_height;

  d.send_message(main, WM_CAND_EXTENT, static_cast<uintptr_t>(rows_width), rows_height);
  const int32_t* title = s.title_rect;
  const int32_t content_w = title[2] != 0 ? title[2] - title[0] : rows_width;
  const int32_t content_h = rows_height + (title[3] - title[1]);

  CandPlacement& cp = s.cand_placement;
  cp.side = kSideRight;
  cp.width = content_w + border_x(d);
  cp.height = content_h + border_y(d);
  {
    const CompPlacement& comp_p = s.comp_placement;
    const int32_t x = comp_p.left;
    const int32_t y = comp_p.side == kSideAbove ? comp_p.top - cp.height : comp_p.top + comp_p.height;
    if (d.move_window(s.cand_popup, x, y, cp.width, cp.height)) {
      cp.left = x;
      cp.top = y;
    }
  }

  std::vector<TextSpan> spans(row_count);
  for (uint32_t r = 0; r < row_count; ++r)
    spans[r] = TextSpan{rows[r].data(), static_cast<uint32_t>(rows[r].size())};
  const int32_t selected = static_cast<int32_t>(list.current_index - start);
  OutgoingBuffer cand_buf(d, kCandBufferName,
                          rows_buffer_size(spans.data(), static_cast<int32_t>(row_count)));
  if (cand_buf.usable() && rows_buffer_write(cand_buf.data(), cand_buf.size(), selected,
                                             spans.data(), static_cast<int32_t>(row_count)))
    d.send_message(main, WM_CAND_PAINT, 0, 0);

  if (!d.text_extent(dc, "W", 1, &w)) return 0;
  std::vector<std::string> tips(row_count);
  std::vector<TextSpan> tip_spans(row_count, TextSpan{nullptr, 0});
  for (uint32_t r = 0; r < row_count; ++r) {
    if (!cand_tip_text(list, start + r, cfg.max_candstr_len, &tips[r])) continue;
    tip_spans[r] = TextSpan{tips[r].data(), static_cast<uint32_t>(tips[r].size())};
    Size t;
    const int32_t tw = d.text_extent(dc, tips[r].data(), static_cast<int32_t>(tips[r].size()), &t)
                           ? t.cx
                           : static_cast<int32_t>(tips[r].size()) * w.cx;
    TipPlacement& tp = s.tip_placement[r];
    tp.width = tw;
    tp.height = row_height;
    const int32_t x = cp.left + cp.width;
    const int32_t y = cp.top + static_cast<int32_t>(r) * row_height;
    if (d.move_window(s.tip_popup[r], x, y, tw, row_height)) {
      tp.left = x;
      tp.top = y;
    }
  }
  OutgoingBuffer tip_buf(d, kTipBufferName,
                         rows_buffer_size(tip_spans.data(), static_cast<int32_t>(row_count)));
  if (tip_buf.usable() && rows_buffer_write(tip_buf.data(), tip_buf.size(), selected,
                                            tip_spans.data(), static_cast<int32_t>(row_count)))
    d.send_message(main, WM_CANDTIP_PAINT, 0, 0);
  return 1;
}

}  // namespace

std::string cand_row_text(const CandidateList& list, uint32_t index, int32_t max_len) {
  std::string out;
  if (index >= list.count()) return out;
  out.push_back(static_cast<char>('1' + index % list.page_size));
  out.push_back(':');
  const Candidate& c = list.items[index];
  append_cut(&out, c.key(), c.key_len, max_len);
  return out;
}

bool cand_tip_text(const CandidateList& list, uint32_t index, int32_t max_len, std::string* out) {
  out->clear();
  if (index >= list.count()) return false;
  const Candidate& c = list.items[index];
  if (c.value_len == c.key_len) return false;
  append_cut(out, c.value(), c.value_len, max_len);
  show_line_breaks(out);
  return true;
}

int refresh_popups(HookProcess& p) {
  Desktop& d = *p.desktop;
  const uint32_t popup = p.shared->comp_popup;
  const DeviceContext dc = d.get_dc(popup);
  if (!dc) return 0;
  const int result = refresh_with_dc(p, dc);
  d.release_dc(popup, dc);
  return result;
}

void hide_popups(HookProcess& p) {
  Desktop& d = *p.desktop;
  const uint32_t main = p.shared->main_window;
  d.send_message(main, WM_COMP_HIDE, 0, 0);
  d.send_message(main, WM_CAND_HIDE, 0, 0);
  d.send_message(main, WM_CANDTIP_HIDE, 0, 0);
}

}  // namespace wordlark
