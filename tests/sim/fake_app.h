// The application as the hook library sees it: the window that receives
// the library's messages, recording what each popup would show.
#pragma once

#include <cstdint>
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
};

struct CandPopupState {
  bool visible = false;
  std::vector<std::string> rows;
  int32_t selected = -1;
  std::string title;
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
  void paint_comp();
  void paint_cand();
  void paint_tips();
  void toggle(int32_t Config::*field);

  SimDesktop& desktop_;
  HookData& shared_;
};

}  // namespace wordlark::sim
