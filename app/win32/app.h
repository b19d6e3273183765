// Process-wide values of wordlark.exe, set at start-up and read by the
// window procedures. The application has one thread.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "common/hook_data.h"

namespace wordlark {

class SettingsStore;

struct App {
  HINSTANCE instance = nullptr;
  HMODULE hook_library = nullptr;
  std::unique_ptr<SettingsStore> settings;
  HWND main_window = nullptr;
  HWND comp_popup = nullptr;
  HWND cand_popup = nullptr;
  HWND tip_popup[kTipCount] = {};
};

App& app();

// A hook library export looked up by name at each call; null when missing.
template <class Fn>
Fn hook_export(const char* name) {
  if (!app().hook_library) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(app().hook_library, name)));
}

}  // namespace wordlark
