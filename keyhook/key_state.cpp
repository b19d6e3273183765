/*
 * Sets or clears the high bit of a key's byte, leaving its other bits alone, and keeps each
 * generic modifier in step with its left and right keys.
 */
#include "keyhook/key_state.h"

#include "keyhook/seam/keyboard.h"

namespace wordlark {
namespace {

constexpr uint8_t kDown = 0x80;

struct Sides {
  uint8_t generic, left, right;
};
constexpr Sides kModifiers[] = {
    {vk::kShift, vk::kLShift, vk::kRShift},
    {vk::kControl, vk::kLControl, vk::kRControl},
    {vk::kMenu, vk::kLMenu, vk::kRMenu},
};

}  // namespace

void apply_keystroke(uint8_t state[256], const KeyEvent& key) {
  const uint32_t vk = key.vk;
  if (vk > 0xFF) return;
  if (!key.up) {
    state[vk] |= kDown;
    for (const Sides& m : kModifiers)
      if (vk == m.left || vk == m.right) state[m.generic] |= kDown;
    return;
  }
  state[vk] &= static_cast<uint8_t>(~kDown);
  // The released side is already cleared above, so with right Shift still held, letting go of left
  // Shift leaves the generic byte down until right goes too.
  for (const Sides& m : kModifiers) {
    if (vk == m.generic) {
      state[m.left] &= static_cast<uint8_t>(~kDown);
      state[m.right] &= static_cast<uint8_t>(~kDown);
    } else if ((vk == m.left || vk == m.right) &&
               !(state[m.left] & kDown) && !(state[m.right] & kDown)) {
      state[m.generic] &= static_cast<uint8_t>(~kDown);
    }
  }
}

}  // namespace wordlark
