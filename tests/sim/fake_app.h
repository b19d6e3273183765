// The application as the hook library sees it: the window that receives
// the library's messages, recording what each popup would show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/popup_protocol.h"
#include "common/hook_data.h"
#include "sim/sim_desktop.h"

namespace wordlark::sim {

constexpr uint32_t kMainWindow = 100;
constexpr uint32_t kCompPopup = 101;
constexpr uint32_t kCandPopup = 102;
constexpr uint32_t kFirstTipPopup = 103;  // 103..111

struct CompPopupState {
  bool visible = false;
  std::string typed;
  std::string rest;
  uint32_t dpi = 0;  // the paint's font
};

struct CandPopupState {
  bool visible = false;
  std::vector<std::string> rows;
  int32_t selected = -1;
  std::string title;
  uint32_t dpi = 0;
};

struct TipPopupState {
  bool visible = false;
  std::string text;
  bool highlighted = false;
};

// What the popups show. A hidden popup keeps its last content, as a hidden
// window does.
struct AppState {
  CompPopupState comp;
  CandPopupState cand;
  TipPopupState tips[kTipCount];
};

// The application's display messages go through the portable protocol
// (app/core/popup_protocol.h); its surface here records what each popup
// shows into `state`, places the windows on the simulated desktop, and
// checks each drawing against the desktop as it is at that moment.
class FakeApp : public MessageTarget, private PopupSurface, private ExchangeSource {
 public:
  FakeApp(SimDesktop& desktop, HookData& shared);
  ~FakeApp();
  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;

  static InitHookParams handles();

  AppState state;
  // Message names in arrival order: "COMP_PAINT", "CAND_HIDE", "ID_ENABLED", ...
  std::vector<std::string> log;
  void clear_log() { log.clear(); }

  // Paint messages whose buffer was missing or unreadable (nothing drawn).
  int comp_paint_failures = 0;
  int cand_paint_failures = 0;
  int tip_paint_failures = 0;
  // Paints whose text, drawn with the font of the DPI the message carries,
  // does not fit inside the popup's frame as the system draws it at the
  // DPI of the monitor the popup is on; each described in `clips`.
  std::vector<std::string> clips;
  // Drawings made while the popup's window was not at the placement the
  // library wrote for that paint, each described.
  std::vector<std::string> misplaced;
  int commands = 0;
  int import_words = 0;
  int import_paragraphs = 0;

  intptr_t on_message(uint32_t msg, uintptr_t wparam, intptr_t lparam) override;

  // The menu's Enabled, as the application does it from its own thread:
  // the setting flipped and handed over, and, when off, its popups hidden
  // and the library told so.
  void menu_toggle_enabled();
  // The foreground went to another program: the application hides the
  // popups on its own and tells the library.
  void hide_all() { protocol_.hide_all(); }

  // The names log uses.
  static std::string message_name(uint32_t msg, uintptr_t wparam);

 private:
  // PopupSurface
  void place(int popup, const PopupPlace& place, bool moved) override;
  void hide(int popup) override;
  void draw(int popup, const PopupsShown& shown) override;
  void paint_taken(BufferRole buffer, uint32_t serial, bool drawn) override;
  void tell_popups_hidden() override;
  void tell_display_changed() override;
  // ExchangeSource
  bool buffer(BufferRole role, const uint8_t** data, uint32_t* size) override;
  const HookData* shared() override { return &shared_; }

  // The placement the shared record holds for the popup now.
  PopupPlace placement_of(int popup) const;
  void toggle(int32_t Config::*field);
  // Checks that a text block (width x lines) fits in the popup's inside.
  void check_fits(uint32_t hwnd, const char* what, int32_t width, int32_t lines, uint32_t dpi,
                  bool framed);

  SimDesktop& desktop_;
  HookData& shared_;
  // The buffers as the application keeps them open after the first paint.
  SharedBlock buffers_[kBufferCount];
  PopupProtocol protocol_;
};

}  // namespace wordlark::sim
