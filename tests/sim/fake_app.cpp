#include "sim/fake_app.h"

#include <cstdio>

#include "common/exchange_layout.h"
#include "common/messages.h"
#include "keyhook/library.h"

namespace wordlark::sim {
namespace {

// One exchange buffer opened for the length of a paint message.
class IncomingBuffer {
 public:
  IncomingBuffer(SimDesktop& d, const char* name) : desktop_(d) { open_ = d.shared_open(name, &block_); }
  ~IncomingBuffer() {
    if (open_) desktop_.shared_close(&block_);
  }
  IncomingBuffer(const IncomingBuffer&) = delete;
  IncomingBuffer& operator=(const IncomingBuffer&) = delete;
  bool open() const { return open_; }
  const SharedBlock& block() const { return block_; }

 private:
  SimDesktop& desktop_;
  SharedBlock block_;
  bool open_ = false;
};

std::string text_of(const TextSpan& s) { return s.text ? std::string(s.text, s.len) : std::string(); }

}  // namespace

FakeApp::FakeApp(SimDesktop& desktop, HookData& shared) : desktop_(desktop), shared_(shared) {
  desktop_.connect(kMainWindow, this);
}

FakeApp::~FakeApp() { desktop_.disconnect(kMainWindow); }

InitHookParams FakeApp::handles() {
  InitHookParams p{};
  p.main_window = kMainWindow;
  p.instance = 0x400000;
  p.comp_popup = kCompPopup;
  p.cand_popup = kCandPopup;
  for (int i = 0; i < kTipCount; ++i) p.tip_popup[i] = kFirstTipPopup + static_cast<uint32_t>(i);
  return p;
}

std::string FakeApp::message_name(uint32_t msg, uintptr_t wparam) {
  switch (msg) {
    case WM_COMP_PAINT: return "COMP_PAINT";
    case WM_COMP_HIDE: return "COMP_HIDE";
    case WM_CAND_PAINT: return "CAND_PAINT";
    case WM_CAND_HIDE: return "CAND_HIDE";
    case WM_CAND_INDEX: return "CAND_INDEX";
    case WM_TRAY_NOTIFY: return "TRAY_NOTIFY";
    case WM_CANDTIP_PAINT: return "CANDTIP_PAINT";
    case WM_CANDTIP_HIDE: return "CANDTIP_HIDE";
    case WM_IMPORT_WORDS: return "IMPORT_WORDS";
    case WM_IMPORT_PARAGRAPH: return "IMPORT_PARAGRAPH";
    case WM_LEARN_FAILED: return "LEARN_FAILED";
    case kWmCommand:
      switch (wparam & 0xFFFF) {
        case ID_ENABLED: return "ID_ENABLED";
        case ID_CASE_SENSITIVE: return "ID_CASE_SENSITIVE";
        default: return "CMD " + std::to_string(wparam & 0xFFFF);
      }
    default:
      return "MSG " + std::to_string(msg);
  }
}

intptr_t FakeApp::on_message(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  log.push_back(message_name(msg, wparam));
  switch (msg) {
    case WM_COMP_PAINT:
      paint_comp(static_cast<uint32_t>(wparam));
      paint_taken(shared_, kCompBuffer, static_cast<uint32_t>(lparam));
      break;
    case WM_COMP_HIDE:
      state.comp.visible = false;
      break;
    case WM_CAND_HIDE:
      state.cand.visible = false;
      break;
    case WM_CANDTIP_HIDE:
      for (TipPopupState& t : state.tips) t.visible = false;
      break;
    case WM_CAND_INDEX: {
      char count[32];
      std::snprintf(count, sizeof count, "%d/%d", static_cast<int>(wparam) + 1,
                    static_cast<int>(lparam));
      state.cand.title =
          std::string(shared_.config.choose_by_function_keys ? "*F1...F9* " : " *Ctrl+1...9* ") +
          count;
      break;
    }
    case WM_CAND_PAINT:
      paint_cand(static_cast<uint32_t>(wparam));
      paint_taken(shared_, kCandBuffer, static_cast<uint32_t>(lparam));
      break;
    case WM_CANDTIP_PAINT:
      paint_tips(static_cast<uint32_t>(wparam));
      paint_taken(shared_, kTipBuffer, static_cast<uint32_t>(lparam));
      break;
    case kWmCommand:
      ++commands;
      if ((wparam & 0xFFFF) == ID_ENABLED) toggle(&Config::ime_enabled);
      if ((wparam & 0xFFFF) == ID_CASE_SENSITIVE) toggle(&Config::case_sensitive);
      break;
    case WM_IMPORT_WORDS:
      ++import_words;
      break;
    case WM_IMPORT_PARAGRAPH:
      ++import_paragraphs;
      break;
    default:
      break;
  }
  return 0;
}

void FakeApp::on_window_shown(uint32_t hwnd) {
  const InitHookParams h = handles();
  if (hwnd == h.comp_popup) state.comp.visible = true;
  if (hwnd == h.cand_popup) state.cand.visible = true;
  for (int i = 0; i < kTipCount; ++i)
    if (hwnd == h.tip_popup[i]) state.tips[i].visible = true;
}

void FakeApp::check_fits(uint32_t hwnd, const char* what, int32_t width, int32_t lines,
                         uint32_t dpi, bool framed) {
  const std::optional<Rect> r = desktop_.rect_of(hwnd);
  if (!r) return;  // never placed: nothing on the screen to cut
  SimMonitor m;
  const int32_t frame =
      framed && desktop_.monitor_for(Point{r->left, r->top}, &m) ? SimDesktop::frame_at(m.dpi) : 0;
  Size line{};
  desktop_.measure("W", 1, &line, dpi);
  const int32_t inside_w = r->right - r->left - frame;
  const int32_t inside_h = r->bottom - r->top - frame;
  if (width <= inside_w && lines * line.cy <= inside_h) return;
  clips.push_back(std::string(what) + ": " + std::to_string(width) + "x" +
                  std::to_string(lines * line.cy) + " in " + std::to_string(inside_w) + "x" +
                  std::to_string(inside_h));
}

void FakeApp::paint_comp(uint32_t dpi) {
  IncomingBuffer in(desktop_, kCompBufferName);
  wordlark::CompView v{};
  if (!in.open() || !comp_buffer_read(in.block().base, in.block().size, &v)) {
    ++comp_paint_failures;
    return;
  }
  state.comp.visible = true;
  state.comp.typed = text_of(v.typed);
  state.comp.rest = text_of(v.rest);
  state.comp.dpi = dpi;
  const std::string shown = state.comp.typed + state.comp.rest;
  Size text{};
  desktop_.measure(shown.data(), static_cast<int32_t>(shown.size()), &text, dpi);
  check_fits(kCompPopup, "composition", text.cx, 1, dpi, true);
}

void FakeApp::paint_cand(uint32_t dpi) {
  IncomingBuffer in(desktop_, kCandBufferName);
  RowsView v{};
  if (!in.open() || !rows_buffer_read(in.block().base, in.block().size, &v)) {
    ++cand_paint_failures;
    return;
  }
  state.cand.visible = true;
  state.cand.rows.clear();
  for (int32_t r = 0; r < v.row_count; ++r) state.cand.rows.push_back(text_of(v.rows[r]));
  state.cand.selected = v.selected_row;
  state.cand.dpi = dpi;
  // The rows, then the title line under them.
  int32_t widest = 0;
  for (const std::string& row : state.cand.rows) {
    Size t{};
    desktop_.measure(row.data(), static_cast<int32_t>(row.size()), &t, dpi);
    widest = t.cx > widest ? t.cx : widest;
  }
  Size title{};
  desktop_.measure(state.cand.title.data(), static_cast<int32_t>(state.cand.title.size()), &title,
                   dpi);
  widest = title.cx > widest ? title.cx : widest;
  check_fits(kCandPopup, "candidates", widest, v.row_count + 1, dpi, true);
}

void FakeApp::paint_tips(uint32_t dpi) {
  IncomingBuffer in(desktop_, kTipBufferName);
  RowsView v{};
  if (!in.open() || !rows_buffer_read(in.block().base, in.block().size, &v)) {
    ++tip_paint_failures;
    return;
  }
  for (int32_t r = 0; r < v.row_count && r < kTipCount; ++r) {
    if (v.rows[r].len == 0) continue;
    TipPopupState& t = state.tips[r];
    t.visible = true;
    t.text = text_of(v.rows[r]);
    t.highlighted = r == v.selected_row;
    Size text{};
    desktop_.measure(t.text.data(), static_cast<int32_t>(t.text.size()), &text, dpi);
    check_fits(kFirstTipPopup + static_cast<uint32_t>(r), "tip", text.cx, 1, dpi, false);
  }
}

void FakeApp::menu_toggle_enabled() {
  toggle(&Config::ime_enabled);
  if (shared_.config.ime_enabled) return;
  popups_hidden_elsewhere(shared_);
  state.comp.visible = state.cand.visible = false;
  for (TipPopupState& t : state.tips) t.visible = false;
}

void FakeApp::toggle(int32_t Config::*field) {
  // As the application does it: the whole record read back, one setting
  // flipped, and everything written again.
  Config c{};
  config_read_all(shared_, &c);
  c.*field = switched(c.*field);
  config_init_all(shared_, &c);
}

}  // namespace wordlark::sim
