// The application as the hook library sees it: the window that receives
// the library's messages, recording what each popup would show.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

class FakeApp : public MessageTarget {
 public:
  FakeApp(SimDesktop& desktop, HookData& shared);
  ~FakeApp();
  FakeApp(const FakeApp&) = delete;
  FakeApp& operator=(const FakeApp&) = delete;

  static InitHookParams handles();
  void on_window_shown(uint32_t hwnd) override;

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
  int commands = 0;
  int import_words = 0;
  int import_paragraphs = 0;

  intptr_t on_message(uint32_t msg, uintptr_t wparam, intptr_t lparam) override;

  // The menu's Enabled, as the application does it from its own thread:
  // the setting flipped and handed over, and, when off, its popups hidden
  // and the library told so.
  void menu_toggle_enabled();

  // The names log uses.
  static std::string message_name(uint32_t msg, uintptr_t wparam);

 private:
  // With the font for `dpi` (0: the system's own, at 96 here).
  void paint_comp(uint32_t dpi);
  void paint_cand(uint32_t dpi);
  void paint_tips(uint32_t dpi);
  void toggle(int32_t Config::*field);
  // Checks that a text block (width x lines) fits in the popup's inside.
  void check_fits(uint32_t hwnd, const char* what, int32_t width, int32_t lines, uint32_t dpi,
                  bool framed);

  SimDesktop& desktop_;
  HookData& shared_;
};

}  // namespace wordlark::sim
