// Whether a window handle read from the shared record names the
// application's window of that role now: a stale handle may name another
// program's window. The desktop gives the clock and asks the window's class.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/hook_data.h"

namespace wordlark {

// A window found to be the application's stays so for a while: a handle
// names one window until it is destroyed, and a later window gets another
// value. Checked again after 100 ms, a typist's every keystroke paid for
// the check (a quarter of a millisecond under Wine).
constexpr uint32_t kCheckHoldsMs = 2000;

// The class the application's window `hwnd` has in its role in `shared`
// (main window, a popup, a tip row), into want; false when it has no role.
bool role_class(const HookData& shared, uint32_t hwnd, char* want, size_t size);

class OwnedWindows {
 public:
  // has_class(hwnd, want): the window exists and its class is `want`.
  template <typename HasClass>
  bool ours(const HookData& shared, uint32_t hwnd, uint32_t now, HasClass&& has_class) {
    if (!hwnd) return false;
    if (held(hwnd, now)) return true;
    char want[40];
    if (!role_class(shared, hwnd, want, sizeof want) || !has_class(hwnd, static_cast<const char*>(want)))
      return false;
    remember(hwnd, now);
    return true;
  }

 private:
  static constexpr int kSlots = 12;
  bool held(uint32_t hwnd, uint32_t now) const;
  void remember(uint32_t hwnd, uint32_t now);

  // Handles found to be ours, with the tick of the check (handle in the
  // high half); threads of the process check at once.
  std::atomic<uint64_t> checked_[kSlots] = {};
  std::atomic<uint32_t> next_check_{0};
};

}  // namespace wordlark
