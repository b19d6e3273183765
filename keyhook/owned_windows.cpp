/*
 * Names the window class a shared handle's role calls for, and remembers recent successful checks
 * in a small ring without locks.
 */
#include "keyhook/owned_windows.h"

#include <cstdio>

#include "common/window_classes.h"

namespace wordlark {

bool role_class(const HookData& shared, uint32_t hwnd, char* want, size_t size) {
  if (!hwnd || size == 0) return false;
  want[0] = '\0';
  if (hwnd == shared.main_window) {
    std::snprintf(want, size, "%s", kMainWindowClass);
  } else if (hwnd == shared.comp_popup) {
    std::snprintf(want, size, "%s", kCompPopupClass);
  } else if (hwnd == shared.cand_popup) {
    std::snprintf(want, size, "%s", kCandPopupClass);
  } else {
    for (int i = 0; i < kTipCount && !want[0]; ++i)
      if (hwnd == shared.tip_popup[i]) std::snprintf(want, size, "%s%d", kTipPopupClassStem, i);
  }
  return want[0] != '\0';
}

bool OwnedWindows::held(uint32_t hwnd, uint32_t now) const {
  for (const auto& slot : checked_) {
    const uint64_t v = slot.load(std::memory_order_relaxed);
    // Unsigned subtraction survives the tick's wrap: checked at 0xFFFFFF00 and asked at 0x100, the
    // age is 512 ms.
    if (static_cast<uint32_t>(v >> 32) == hwnd && now - static_cast<uint32_t>(v) < kCheckHoldsMs)
      return true;
  }
  return false;
}

void OwnedWindows::remember(uint32_t hwnd, uint32_t now) {
  const uint32_t slot = next_check_.fetch_add(1, std::memory_order_relaxed) % kSlots;
  // One 64-bit store keeps handle and tick together, so no reader pairs a handle with another's
  // tick; the oldest slot is overwritten in turn.
  checked_[slot].store((static_cast<uint64_t>(hwnd) << 32) | now, std::memory_order_relaxed);
}

}  // namespace wordlark
