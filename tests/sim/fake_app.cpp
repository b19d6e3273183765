/*
 * Plays the application's main window against the simulated desktop. A message enters at
 * on_message, is logged and offered to the PopupProtocol member, which calls back into this
 * object: buffer to read the shared text, place and hide to change windows, draw to record what a
 * popup shows, paint_taken to report the outcome. What the protocol does not take is handled as a
 * menu command or counted as an import. The object works on the HookData record and desktop it is
 * given by reference, so both must outlive it.
 */
#include "sim/fake_app.h"

#include <cstdio>

#include "common/exchange_layout.h"
#include "common/messages.h"
#include "keyhook/library.h"

namespace wordlark::sim {
namespace {

const char* const kBufferNames[kBufferCount] = {kCompBufferName, kCandBufferName, kTipBufferName};

// Tip popups are numbered consecutively in both schemes: index kFirstTipPopupIndex + 2 gives
// window 103 + 2 = 105. The index is not checked, so it has to be a valid popup.
uint32_t window_of(int popup) {
  if (popup == kCompPopupIndex) return kCompPopup;
  if (popup == kCandPopupIndex) return kCandPopup;
  return kFirstTipPopup + static_cast<uint32_t>(popup - kFirstTipPopupIndex);
}

std::string describe(const PopupPlace& p) {
  return std::to_string(p.left) + "," + std::to_string(p.top) + " " + std::to_string(p.width) +
         "x" + std::to_string(p.height);
}

}  // namespace

FakeApp::FakeApp(SimDesktop& desktop, HookData& shared)
    : desktop_(desktop), shared_(shared), protocol_(*this, *this, HidesWait::never) {
  // Connecting comes last, when protocol_ is already built, so no message can reach a half-made
  // object.
  desktop_.connect(kMainWindow, this);
}

// The desktop keeps a plain pointer to this object; without the disconnect a later message would
// be delivered to a destroyed one.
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
      // Only the low 16 bits hold the command id, so the upper half of wparam never changes the
      // name.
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
  // A buffer is opened for the length of the message that reads it.
  const bool display = protocol_.take(msg, wparam, lparam);
  // Closing resets the block, so its handle is empty and the next message opens the buffer by name
  // again. The pointers that buffer() gave to the protocol end here.
  for (SharedBlock& b : buffers_)
    if (b.handle) desktop_.shared_close(&b);
  if (display) {
    // Copied here as well as in draw, so that the recorded title follows the protocol after a
    // display message that draws nothing.
    state.cand.title = protocol_.shown().title;
    return 0;
  }
  switch (msg) {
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

// Opens the block on the first request of a message and gives the same one to later requests. It
// returns false when no shared memory of that name exists, and then leaves the outputs untouched.
bool FakeApp::buffer(BufferRole role, const uint8_t** data, uint32_t* size) {
  SharedBlock& b = buffers_[role];
  if (!b.handle && !desktop_.shared_open(kBufferNames[role], &b)) return false;
  *data = b.base;
  *size = b.size;
  return true;
}

// Reads the shared record at the moment of the call, not the values last passed to place, so draw
// can compare the two.
PopupPlace FakeApp::placement_of(int popup) const {
  if (popup == kCompPopupIndex) {
    const CompPlacement& p = shared_.comp_placement;
    return PopupPlace{p.left, p.top, p.width, p.height};
  }
  if (popup == kCandPopupIndex) {
    const CandPlacement& p = shared_.cand_placement;
    return PopupPlace{p.left, p.top, p.width, p.height};
  }
  const TipPlacement& p = shared_.tip_placement[popup - kFirstTipPopupIndex];
  return PopupPlace{p.left, p.top, p.width, p.height};
}

void FakeApp::place(int popup, const PopupPlace& p, bool) {
  // The desktop keeps edges, not sizes: left 10 with width 200 becomes right 210.
  desktop_.set_window_rect(window_of(popup), Rect{p.left, p.top, p.left + p.width, p.top + p.height});
  if (popup == kCompPopupIndex) state.comp.visible = true;
  else if (popup == kCandPopupIndex) state.cand.visible = true;
  else state.tips[popup - kFirstTipPopupIndex].visible = true;
}

// Only the flag changes; the window also keeps its rectangle on the desktop.
void FakeApp::hide(int popup) {
  if (popup == kCompPopupIndex) state.comp.visible = false;
  else if (popup == kCandPopupIndex) state.cand.visible = false;
  else state.tips[popup - kFirstTipPopupIndex].visible = false;
}

void FakeApp::draw(int popup, const PopupsShown& shown) {
  const uint32_t hwnd = window_of(popup);
  const uint32_t dpi = shown.windows[popup].dpi;
  // Where the window is on the desktop as the text goes in, against where
  // the library placed that text.
  const std::optional<Rect> at = desktop_.rect_of(hwnd);
  const PopupPlace want = placement_of(popup);
  const PopupPlace is = at ? PopupPlace{at->left, at->top, at->right - at->left, at->bottom - at->top}
                           : PopupPlace{};
  if (!at || is != want)
    misplaced.push_back(message_name(popup == kCompPopupIndex   ? WM_COMP_PAINT
                                     : popup == kCandPopupIndex ? WM_CAND_PAINT
                                                                : WM_CANDTIP_PAINT,
                                     0) +
                        " of window " + std::to_string(hwnd) + " drawn at " +
                        (at ? describe(is) : std::string("nowhere")) + ", placed at " +
                        describe(want));
  if (popup == kCompPopupIndex) {
    state.comp.typed = shown.typed;
    state.comp.rest = shown.rest;
    state.comp.dpi = dpi;
    // Both parts stand on one line, so their widths are judged together.
    const std::string text = shown.typed + shown.rest;
    Size size{};
    desktop_.measure(text.data(), static_cast<int32_t>(text.size()), &size, dpi);
    check_fits(hwnd, "composition", size.cx, 1, dpi, true);
    return;
  }
  if (popup == kCandPopupIndex) {
    state.cand.rows = shown.rows;
    state.cand.selected = shown.selected_row;
    state.cand.title = shown.title;
    state.cand.dpi = dpi;
    // The rows, then the title line under them.
    int32_t widest = 0;
    for (const std::string& row : shown.rows) {
      Size t{};
      desktop_.measure(row.data(), static_cast<int32_t>(row.size()), &t, dpi);
      widest = t.cx > widest ? t.cx : widest;
    }
    Size title{};
    desktop_.measure(shown.title.data(), static_cast<int32_t>(shown.title.size()), &title, dpi);
    widest = title.cx > widest ? title.cx : widest;
    // The title takes a line even when it is empty: five rows are checked as six lines.
    check_fits(hwnd, "candidates", widest, static_cast<int32_t>(shown.rows.size()) + 1, dpi, true);
    return;
  }
  const int row = popup - kFirstTipPopupIndex;
  TipPopupState& t = state.tips[row];
  t.text = shown.tips[row];
  t.highlighted = row == shown.tip_selected_row;
  Size size{};
  desktop_.measure(t.text.data(), static_cast<int32_t>(t.text.size()), &size, dpi);
  // Tips are checked without a frame, so their whole window rectangle counts as room for text.
  check_fits(hwnd, "tip", size.cx, 1, dpi, false);
}

void FakeApp::paint_taken(BufferRole role, uint32_t serial, bool drawn) {
  if (!drawn) {
    if (role == kCompBuffer) ++comp_paint_failures;
    if (role == kCandBuffer) ++cand_paint_failures;
    if (role == kTipBuffer) ++tip_paint_failures;
  }
  // The qualification is needed: the bare name would find this member function, not the one that
  // updates the shared record. It is called for a failed paint too.
  wordlark::paint_taken(shared_, role, serial);
}

void FakeApp::tell_popups_hidden() { popups_hidden_elsewhere(shared_); }
void FakeApp::tell_display_changed() { display_changed(shared_); }

void FakeApp::check_fits(uint32_t hwnd, const char* what, int32_t width, int32_t lines,
                         uint32_t dpi, bool framed) {
  const std::optional<Rect> r = desktop_.rect_of(hwnd);
  if (!r) return;  // never placed: nothing on the screen to cut
  SimMonitor m;
  // The frame follows the monitor under the window's top left corner, while the text follows the
  // DPI passed in. The two can differ, and that is how a clipped popup shows up.
  const int32_t frame =
      framed && desktop_.monitor_for(Point{r->left, r->top}, &m) ? SimDesktop::frame_at(m.dpi) : 0;
  Size line{};
  desktop_.measure("W", 1, &line, dpi);
  const int32_t inside_w = r->right - r->left - frame;
  const int32_t inside_h = r->bottom - r->top - frame;
  // Text that fills the inside exactly still fits: a window 200 wide with a frame of 10 leaves
  // 190, so 190 passes and 191 is noted.
  if (width <= inside_w && lines * line.cy <= inside_h) return;
  clips.push_back(std::string(what) + ": " + std::to_string(width) + "x" +
                  std::to_string(lines * line.cy) + " in " + std::to_string(inside_w) + "x" +
                  std::to_string(inside_h));
}

void FakeApp::menu_toggle_enabled() {
  toggle(&Config::ime_enabled);
  // Tested after toggle has written the record, so this sees the new setting; turning it on hides
  // nothing.
  if (!shared_.config.ime_enabled) protocol_.hide_all();
}

void FakeApp::toggle(int32_t Config::*field) {
  // As the application does it: the whole record read back, one setting
  // flipped, and everything written again.
  Config c{};
  // Reading just before writing keeps the other settings as the shared record has them now;
  // writing from an older copy would undo changes made since.
  config_read_all(shared_, &c);
  c.*field = switched(c.*field);
  config_init_all(shared_, &c);
}

}  // namespace wordlark::sim
