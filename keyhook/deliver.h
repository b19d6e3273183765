// Delivering text to the target application: the whole text on the
// clipboard, then one simulated paste keystroke.
#pragma once

#include <cstdint>

#include "keyhook/desktop.h"

namespace wordlark {

struct DeliveryState {
  // The keystroke being handled when delivery runs inside the hook: the
  // state read at delivery is taken as after it (see apply_keystroke).
  bool in_keystroke;
  uint32_t keystroke_vk;
  uint32_t keystroke_lparam;
  uint8_t keyboard[256];
  bool shift_suspended;
  uint8_t saved_shift[3];  // entries VK_SHIFT, VK_LSHIFT, VK_RSHIFT
  bool ctrl_suspended;
  uint8_t saved_ctrl[3];   // entries VK_CONTROL, VK_LCONTROL, VK_RCONTROL
};

// Shift+Insert, or Ctrl+V when use_ctrl_v is not 0. When the clipboard
// cannot take the text, the paste would insert what it held before: the
// text goes to the focused window as typed characters instead. 1 when
// the text went out one way or the other, 0 when neither could be done.
int deliver_text(Desktop& desktop, DeliveryState& state, const char* text, uint32_t length,
                 int32_t use_ctrl_v);

void suspend_shift(Desktop& desktop, DeliveryState& state);
void restore_shift(Desktop& desktop, DeliveryState& state);
void suspend_ctrl(Desktop& desktop, DeliveryState& state);
void restore_ctrl(Desktop& desktop, DeliveryState& state);

}  // namespace wordlark
