#include "keyhook/popups.h"

#include <cstring>
#include <vector>

#include "common/cand_title.h"
#include "common/dpi_scale.h"
#include "common/exchange_layout.h"
#include "common/messages.h"
#include "keyhook/caret_source.h"
#include "keyhook/library.h"
#include "keyhook/popup_geometry.h"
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

int32_t border_x(Desktop& d, uint32_t dpi) {
  return 2 * (d.system_metric(Metric::cx_edge, dpi) + d.system_metric(Metric::cx_dlgframe, dpi));
}
int32_t border_y(Desktop& d, uint32_t dpi) {
  return 2 * (d.system_metric(Metric::cy_edge, dpi) + d.system_metric(Metric::cy_dlgframe, dpi));
}

// The thread takes physical pixels while this lives, and its own kind of
// coordinates again after, on every path out.
class PhysicalPixels {
 public:
  explicit PhysicalPixels(Desktop& d) : d_(d), previous_(d.physical_pixels_begin()) {}
  ~PhysicalPixels() { d_.physical_pixels_end(previous_); }
  PhysicalPixels(const PhysicalPixels&) = delete;
  PhysicalPixels& operator=(const PhysicalPixels&) = delete;

 private:
  Desktop& d_;
  intptr_t previous_;
};

// The popup's device context for one refresh, released on every path out.
class MeasureDc {
 public:
  MeasureDc(Desktop& d, uint32_t popup, uint32_t dpi)
      : d_(d), popup_(popup), dc_(d.get_dc(popup, dpi)) {}
  ~MeasureDc() {
    if (dc_) d_.release_dc(popup_, dc_);
  }
  MeasureDc(const MeasureDc&) = delete;
  MeasureDc& operator=(const MeasureDc&) = delete;
  DeviceContext get() const { return dc_; }

 private:
  Desktop& d_;
  uint32_t popup_;
  DeviceContext dc_;
};

constexpr const char* kBufferNames[kBufferCount] = {kCompBufferName, kCandBufferName,
                                                     kTipBufferName};

// One exchange buffer for one message. With the savings on it is the
// process's kept mapping; otherwise it is made at its exact size and closed
// with the message. Writes only when the block it got is at least as large
// as asked (a name held elsewhere can come back smaller), and zeroes what
// it uses and what the last content used first.
class OutgoingBuffer {
 public:
  OutgoingBuffer(Desktop& d, PopupMemory& m, const HookData& shared, BufferRole role,
                 uint32_t size)
      : desktop_(d), size_(size) {
    const uint32_t main_window = shared.main_window;
    if (m.savings) {
      SharedBlock& kept = m.buffers[role];
      if (!kept.base) {
        if (!d.shared_create(kBufferNames[role], kExchangeBufferMax, &kept) || !kept.base) {
          if (kept.handle) d.shared_close(&kept);
          kept = SharedBlock{};
          return;
        }
        m.used[role] = 0;
      }
      if (kept.size < size) return;
      // The application reads a kept buffer when it takes the message and
      // then says so; until then, or until a message that waits has gone
      // after it, it may not have read it.
      if (m.unread[role] && paint_read(shared, role, m.sent[role])) m.unread[role] = false;
      if (m.unread[role]) {
        d.send_message(main_window, kWmNull, 0, 0);
        for (bool& u : m.unread) u = false;
      }
      std::memset(kept.base, 0, size > m.used[role] ? size : m.used[role]);
      m.used[role] = size;
      base_ = kept.base;
      return;
    }
    if (d.shared_create(kBufferNames[role], size, &own_) && own_.base && own_.size >= size) {
      std::memset(own_.base, 0, size);
      base_ = own_.base;
    }
  }
  ~OutgoingBuffer() {
    if (own_.base || own_.handle) desktop_.shared_close(&own_);
  }
  OutgoingBuffer(const OutgoingBuffer&) = delete;
  OutgoingBuffer& operator=(const OutgoingBuffer&) = delete;

  bool usable() const { return base_ != nullptr; }
  uint8_t* data() { return base_; }
  uint32_t size() const { return size_; }
  std::string bytes() const { return std::string(reinterpret_cast<const char*>(base_), size_); }

 private:
  Desktop& desktop_;
  SharedBlock own_;
  uint8_t* base_ = nullptr;
  uint32_t size_;
};

// One refresh or hide against what the process remembers: whether the
// memory can be trusted, and whether something on the way leaves it in
// doubt (the next call then trusts nothing).
class Recall {
 public:
  explicit Recall(HookProcess& p)
      : p_(p), m_(p.popups), trust_(m_.savings && m_.known && m_.epoch == p.shared->popup_epoch) {
    // What is remembered from before is no guide now: only what this call
    // sends may be remembered after it. Another process may have painted
    // through the same buffers without a wait after it: what it sent is
    // taken before this one writes them again.
    if (!trust_) {
      forget_shown(&m_);
      if (m_.savings && p.desktop->notifications_queue()) {
        const uint32_t last = last_paint_serial(*p.shared);
        for (int b = 0; b < kBufferCount; ++b) {
          m_.unread[b] = true;
          m_.sent[b] = last;
        }
      }
    }
  }
  ~Recall() {
    // Whoever shows or hides next after this must not trust its own memory,
    // unless it is this process again with nothing between.
    HookData& s = *p_.shared;
    ++s.popup_epoch;
    m_.epoch = s.popup_epoch;
    // A message that timed out may or may not have arrived.
    m_.known = m_.savings && !doubt_ && p_.desktop->application_answers();
  }
  Recall(const Recall&) = delete;
  Recall& operator=(const Recall&) = delete;

  bool trust() const { return trust_; }
  void doubt() { doubt_ = true; }
  PopupMemory& memory() { return m_; }

  // Whether the popup's paint is to carry another placement than the last
  // one this memory knows the application took: its content is then
  // painted again, at the new place, even when the same.
  bool moves(PlacedPopup popup, const PopupPlace& place) const {
    return !(trust_ && m_.placed[popup] && m_.places[popup] == place);
  }
  // The paint carrying `place` went out.
  void placed(PlacedPopup popup, const PopupPlace& place) {
    m_.placed[popup] = true;
    m_.places[popup] = place;
  }

  // Sends the message unless the memory says the application has it
  // already (`same`). With the savings on it goes without a wait (the
  // kept buffers outlive the message; a closed one would not): a paint
  // carries a serial in its lParam, and its buffer is marked unread until
  // the application has read that paint or a message that waits follows.
  void send(uint32_t msg, uintptr_t wparam, intptr_t lparam, bool same) {
    if (trust_ && same) return;
    if (!m_.savings) {
      p_.desktop->send_message(p_.shared->main_window, msg, wparam, lparam);
      return;
    }
    const int buffer = msg == WM_COMP_PAINT    ? kCompBuffer
                       : msg == WM_CAND_PAINT  ? kCandBuffer
                       : msg == WM_CANDTIP_PAINT ? kTipBuffer
                                               : -1;
    const uint32_t serial = buffer >= 0 ? next_paint_serial(*p_.shared) : 0;
    if (buffer >= 0) lparam = static_cast<intptr_t>(serial);
    if (p_.desktop->notify_message(p_.shared->main_window, msg, wparam, lparam)) return;
    if (buffer < 0) return;
    m_.unread[buffer] = true;
    m_.sent[buffer] = serial;
  }

 private:
  HookProcess& p_;
  PopupMemory& m_;
  bool trust_;
  bool doubt_ = false;
};

bool contains(const Rect& r, Point p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// The caret's monitor: asked again only when the caret leaves the one
// known or the display can have changed (asking is slow on some systems).
bool monitor_of(HookProcess& p, Point caret, MonitorArea* out) {
  PopupMemory& m = p.popups;
  const uint32_t serial = p.shared->display_serial;
  if (m.savings && m.monitor_known && m.monitor_serial == serial &&
      contains(m.monitor.area, caret)) {
    *out = m.monitor;
    return true;
  }
  bool found = false;
  {
    PhysicalPixels physical(*p.desktop);
    found = p.desktop->monitor_at(caret, out);
  }
  if (!found) return false;
  if (out->dpi == 0) out->dpi = kBaseDpi;
  m.monitor_known = true;
  m.monitor_serial = serial;
  m.monitor = *out;
  return true;
}

// What one refresh knows once the caret and its monitor are found, shared
// by the three popups' steps.
struct Refresh {
  HookProcess& p;
  Recall& recall;
  Desktop& d;
  HookData& s;
  const Config& cfg;
  const CandidateList& list;
  const Composition& comp;
  PopupMemory& m;
  Point caret;
  MonitorArea monitor;
  uint32_t dpi;
  bool same_dpi;
  DeviceContext dc;
  const Candidate* cur;  // the current candidate; none: the typed text alone
  uint32_t start;        // the page's first row and its row count
  uint32_t row_count;
  uint32_t anchor = 0;   // the toolbar, when the popups are fixed beside it
  CompPlacement comp_place{};  // where the composition goes, once found
  CandPlacement cand_place{};  // where the candidates go, once found
};

// The placements go in the shared record, where the application reads them
// when it takes the paint they belong to: each popup is placed by its
// paint, so new text never shows at an old place. Each record is written
// only once the OutgoingBuffer of its paint is had, which waits until the
// application has read the last paint of that buffer (or answered a
// message sent after it): a placement is never written again before the
// paint that carries it has been read.

// The composition popup, placed under (or over) the caret and painted.
// False when a measure fails.
bool show_composition(Refresh& r) {
  Desktop& d = r.d;
  Size typed;
  if (!d.text_extent(r.dc, r.comp.c_str(), static_cast<int32_t>(r.comp.length()), &typed))
    return false;
  int32_t content_width = typed.cx;
  // Below the caret hang the composition and, with candidates, their rows
  // and title line.
  int32_t line_rows = 0;
  if (r.cur) {
    Size key;
    if (!d.text_extent(r.dc, r.cur->key(), static_cast<int32_t>(r.cur->key_len), &key))
      return false;
    content_width = key.cx;
    line_rows = static_cast<int32_t>(r.row_count + 1) * key.cy + border_y(d, r.dpi);
  }

  {
    Size under;
    const int32_t margin = d.text_extent(r.dc, "__", 2, &under) ? under.cx : 0;
    // The width goes up in steps of four underscores: each change of a
    // window's size costs the application's thread about 2 ms under Wine,
    // ahead of the letter's paint, and the current candidate, whose width
    // this is, changes with nearly every letter.
    const int32_t step = 2 * margin;
    int32_t inside = content_width + margin;
    if (step > 0) inside = (inside + step - 1) / step * step;
    const int32_t w = inside + border_x(d, r.dpi);
    const int32_t h = typed.cy + border_y(d, r.dpi);
    const CompSpot spot = place_composition(r.caret, typed.cy, w, h, h + line_rows, r.monitor.work);
    int32_t x = spot.x, y = spot.y;
    int32_t side = spot.side;
    if (r.cfg.fixed_windows) {
      side = kSideBelow;
      r.anchor = r.s.main_window;
      Rect bar;
      bool beside = false;
      {
        PhysicalPixels physical(d);
        beside = d.window_rect(r.anchor, &bar);
      }
      if (beside) {
        x = bar.right;
        y = bar.top;
      }
    }
    r.comp_place = CompPlacement{r.anchor, side, x, y, w, h};
  }

  TextSpan typed_span{r.comp.c_str(), r.comp.length()};
  TextSpan rest{nullptr, 0};
  uint32_t key_len = 0;
  if (r.cur) {
    key_len = r.cur->key_len;
    const uint32_t n = r.comp.length() < key_len ? r.comp.length() : key_len;
    rest = TextSpan{r.cur->key() + n, key_len - n};
  }
  PopupMemory& m = r.m;
  OutgoingBuffer buf(d, m, r.s, kCompBuffer, comp_buffer_size(r.comp.length(), r.cur, key_len));
  if (buf.usable() &&
      comp_buffer_write(buf.data(), buf.size(), typed_span, r.cur ? &rest : nullptr)) {
    const PopupPlace place = place_of(r.comp_place);
    const bool moved = r.recall.moves(kPlacedComp, place);
    r.s.comp_placement = r.comp_place;
    std::string bytes = m.savings ? buf.bytes() : std::string();
    r.recall.send(WM_COMP_PAINT, r.dpi, 0,
                  m.comp_shown && !moved && r.same_dpi && bytes == m.comp_bytes);
    r.recall.placed(kPlacedComp, place);
    m.comp_shown = true;
    m.comp_bytes.swap(bytes);
  } else {
    r.recall.doubt();
  }
  return true;
}

// The candidate popup: the page's rows and the title line, under (or
// over) the composition. False when a measure fails.
bool show_candidates(Refresh& r, const std::vector<std::string>& rows, int32_t row_height,
                     bool same_title) {
  Desktop& d = r.d;
  PopupMemory& m = r.m;
  uint32_t widest = 0;
  for (uint32_t i = 0; i < r.row_count; ++i)
    if (rows[i].size() > rows[widest].size()) widest = i;
  Size wide;
  if (!d.text_extent(r.dc, rows[widest].data(), static_cast<int32_t>(rows[widest].size()), &wide) ||
      wide.cx == 0)
    return false;
  const int32_t rows_width = wide.cx;
  const int32_t rows_height = static_cast<int32_t>(r.row_count) * row_height;

  // The title line is measured here, as the application paints it (the
  // same text, the same font): asking the application for it would hold the
  // keystroke until it had shown and painted everything sent before.
  const std::string title_text =
      cand_title_text(r.cfg.choose_by_function_keys, static_cast<uint32_t>(m.index),
                      static_cast<uint32_t>(m.count));
  Size title_size{};
  const bool title_measured =
      d.text_extent(r.dc, title_text.data(), static_cast<int32_t>(title_text.size()), &title_size);
  const TitleRect title =
      cand_title_rect(title_measured, title_size.cx, title_size.cy, rows_width);
  set_title_rect(r.s, title.left, title.top, title.right, title.bottom);
  const int32_t content_w = title.right != 0 ? title.right - title.left : rows_width;
  const int32_t content_h = rows_height + (title.bottom - title.top);

  CandPlacement cp{};
  cp.side = kSideRight;
  cp.width = content_w + border_x(d, r.dpi);
  cp.height = content_h + border_y(d, r.dpi);
  {
    const CompPlacement& comp_p = r.comp_place;
    cp.left = r.anchor ? comp_p.left : keep_inside_x(comp_p.left, cp.width, r.monitor.work);
    cp.top = comp_p.side == kSideAbove ? comp_p.top - cp.height : comp_p.top + comp_p.height;
  }
  r.cand_place = cp;

  std::vector<TextSpan> spans(r.row_count);
  for (uint32_t i = 0; i < r.row_count; ++i)
    spans[i] = TextSpan{rows[i].data(), static_cast<uint32_t>(rows[i].size())};
  const int32_t selected = static_cast<int32_t>(r.list.current_index - r.start);
  OutgoingBuffer cand_buf(d, m, r.s, kCandBuffer,
                          rows_buffer_size(spans.data(), static_cast<int32_t>(r.row_count)));
  if (cand_buf.usable() && rows_buffer_write(cand_buf.data(), cand_buf.size(), selected,
                                             spans.data(), static_cast<int32_t>(r.row_count))) {
    const PopupPlace place = place_of(cp);
    const bool moved = r.recall.moves(kPlacedCand, place);
    r.s.cand_placement = cp;
    std::string bytes = m.savings ? cand_buf.bytes() : std::string();
    // The title line is painted with the rows.
    r.recall.send(WM_CAND_PAINT, r.dpi, 0,
                  m.cand_shown && same_title && !moved && r.same_dpi && bytes == m.cand_bytes);
    r.recall.placed(kPlacedCand, place);
    m.cand_shown = true;
    m.cand_bytes.swap(bytes);
  } else {
    r.recall.doubt();
  }
  return true;
}

// The tips: a row's value beside it where it is not the row's key.
// False when a measure fails.
bool show_tips(Refresh& r, int32_t row_height) {
  Desktop& d = r.d;
  PopupMemory& m = r.m;
  Size w;
  if (!d.text_extent(r.dc, "W", 1, &w)) return false;
  const CandPlacement& cp = r.cand_place;
  std::vector<std::string> tips(r.row_count);
  std::vector<TipPlacement> places(r.row_count, TipPlacement{});
  std::vector<TextSpan> tip_spans(r.row_count, TextSpan{nullptr, 0});
  bool any_tip = false;
  for (uint32_t i = 0; i < r.row_count; ++i) {
    if (!cand_tip_text(r.list, r.start + i, r.cfg.max_candstr_len, &tips[i])) continue;
    any_tip = true;
    tip_spans[i] = TextSpan{tips[i].data(), static_cast<uint32_t>(tips[i].size())};
    Size t;
    const int32_t tw =
        d.text_extent(r.dc, tips[i].data(), static_cast<int32_t>(tips[i].size()), &t)
            ? t.cx
            : static_cast<int32_t>(tips[i].size()) * w.cx;
    TipPlacement& tp = places[i];
    tp.width = tw;
    tp.height = row_height;
    tp.left = r.anchor ? cp.left + cp.width : tip_x(cp.left, cp.left + cp.width, tw, r.monitor.work);
    tp.top = cp.top + static_cast<int32_t>(i) * row_height;
  }
  // A page without tips shows none: its message would paint nothing.
  if (!any_tip && r.recall.trust()) return true;
  const int32_t selected = static_cast<int32_t>(r.list.current_index - r.start);
  OutgoingBuffer tip_buf(d, m, r.s, kTipBuffer,
                         rows_buffer_size(tip_spans.data(), static_cast<int32_t>(r.row_count)));
  if (tip_buf.usable() && rows_buffer_write(tip_buf.data(), tip_buf.size(), selected,
                                            tip_spans.data(), static_cast<int32_t>(r.row_count))) {
    for (uint32_t i = 0; i < r.row_count; ++i)
      if (tip_spans[i].len != 0) r.s.tip_placement[i] = places[i];
    r.recall.send(WM_CANDTIP_PAINT, r.dpi, 0, false);
    m.tips_shown = any_tip;
  } else {
    r.recall.doubt();
  }
  return true;
}

int refresh_with(HookProcess& p, Recall& recall) {
  Desktop& d = *p.desktop;
  HookData& s = *p.shared;
  PopupMemory& m = recall.memory();

  // The caret in physical pixels, where the popups live, and its monitor,
  // whose DPI sizes the popups' text and frames. A published caret is in
  // the program's own coordinates too, as the system's is.
  Point caret;
  if (!caret_point(d, p.caret, &caret) || !d.to_physical(&caret)) return 0;
  MonitorArea monitor;
  if (!monitor_of(p, caret, &monitor)) return 0;
  const uint32_t dpi = monitor.dpi;
  const bool same_dpi = m.painted_dpi == dpi;
  m.painted_dpi = dpi;
  MeasureDc measure(d, s.comp_popup, dpi);
  const DeviceContext dc = measure.get();
  if (!dc) return 0;

  const CandidateList& list = p.candidates;
  Refresh r{p,      recall,   d,   s,        s.config, list, p.composition, m, caret, monitor,
            dpi,    same_dpi, dc,  list.current(), list.page_start(),
            list.page_end() - list.page_start()};
  if (!show_composition(r)) return 0;

  if (!r.cur) {
    recall.send(WM_CAND_HIDE, 0, 0, !m.cand_shown);
    m.cand_shown = false;
  }
  recall.send(WM_CANDTIP_HIDE, 0, 0, !m.tips_shown);
  m.tips_shown = false;
  if (!r.cur) return 1;

  const uintptr_t index = list.current_index;
  const intptr_t count = static_cast<intptr_t>(list.count());
  const bool same_title = m.index_sent && m.index == index && m.count == count;
  recall.send(WM_CAND_INDEX, index, count, same_title);
  m.index_sent = true;
  m.index = index;
  m.count = count;

  Size w;
  if (!d.text_extent(dc, "W", 1, &w)) return 0;
  std::vector<std::string> rows(r.row_count);
  for (uint32_t i = 0; i < r.row_count; ++i)
    rows[i] = cand_row_text(list, r.start + i, r.cfg.max_candstr_len);
  if (!show_candidates(r, rows, w.cy, same_title)) return 0;
  return show_tips(r, w.cy) ? 1 : 0;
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
  Recall recall(p);
  return refresh_with(p, recall);
}

void hide_popups(HookProcess& p, bool paste_follows) {
  Recall recall(p);
  PopupMemory& m = recall.memory();
  const uintptr_t when = paste_follows ? kHideAfterPaste : 0;
  recall.send(WM_COMP_HIDE, when, 0, !m.comp_shown);
  recall.send(WM_CAND_HIDE, when, 0, !m.cand_shown);
  recall.send(WM_CANDTIP_HIDE, when, 0, !m.tips_shown);
  m.comp_shown = m.cand_shown = m.tips_shown = false;
  // Hides that went unanswered are sent again once the application answers.
  if (!p.desktop->application_answers()) p.popups_left = true;
}

void popups_release(HookProcess& p) {
  PopupMemory& m = p.popups;
  for (SharedBlock& b : m.buffers) {
    if (b.base || b.handle) p.desktop->shared_close(&b);
    b = SharedBlock{};
  }
  m.known = false;
}

}  // namespace wordlark
