#include "keyhook/deliver.h"

#include "keyhook/key_state.h"

namespace wordlark {
namespace {

constexpr uint8_t kShiftKeys[3] = {vk::kShift, vk::kLShift, vk::kRShift};
constexpr uint8_t kCtrlKeys[3] = {vk::kControl, vk::kLControl, vk::kRControl};

bool down(const uint8_t* state, uint8_t key) { return (state[key] & 0x80) != 0; }

void suspend(Desktop& desktop, DeliveryState& s, const uint8_t (&keys)[3], uint8_t* saved,
             bool& flag) {
  for (int i = 0; i < 3; ++i) {
    saved[i] = s.keyboard[keys[i]];
    s.keyboard[keys[i]] = 0;
  }
  desktop.set_keyboard_state(s.keyboard);
  flag = true;
}

void restore(Desktop& desktop, DeliveryState& s, const uint8_t (&keys)[3], const uint8_t* saved,
             bool& flag) {
  if (!flag) return;
  flag = false;
  for (int i = 0; i < 3; ++i) s.keyboard[keys[i]] = saved[i];
  desktop.set_keyboard_state(s.keyboard);
}

}  // namespace

void suspend_shift(Desktop& d, DeliveryState& s) {
  suspend(d, s, kShiftKeys, s.saved_shift, s.shift_suspended);
}
void restore_shift(Desktop& d, DeliveryState& s) {
  restore(d, s, kShiftKeys, s.saved_shift, s.shift_suspended);
}
void suspend_ctrl(Desktop& d, DeliveryState& s) {
  suspend(d, s, kCtrlKeys, s.saved_ctrl, s.ctrl_suspended);
}
void restore_ctrl(Desktop& d, DeliveryState& s) {
  restore(d, s, kCtrlKeys, s.saved_ctrl, s.ctrl_suspended);
}

int deliver_text(Desktop& desktop, DeliveryState& s, const char* text, uint32_t length,
                 int32_t use_ctrl_v) {
  if (!desktop.clipboard_set_text(text, length)) return desktop.type_chars(text, length) ? 1 : 0;
  desktop.get_keyboard_state(s.keyboard);
  if (s.in_keystroke) apply_keystroke(s.keyboard, s.keystroke_vk, s.keystroke_lparam);
  if (use_ctrl_v == 0) {
    if (down(s.keyboard, vk::kControl)) {
      suspend_ctrl(desktop, s);
      desktop.send_key(vk::kControl, kKeyUp);
    }
    // The user holding the left Shift key keeps it down after the paste.
    const bool left_shift_held = down(s.keyboard, vk::kShift) && !down(s.keyboard, vk::kRShift);
    desktop.send_key(vk::kShift, 0);
    desktop.send_key(vk::kInsert, kKeyExtended);
    desktop.send_key(vk::kInsert, kKeyExtended | kKeyUp);
    if (!left_shift_held) desktop.send_key(vk::kShift, kKeyUp);
    restore_ctrl(desktop, s);
    restore_shift(desktop, s);
  } else {
    if (down(s.keyboard, vk::kShift)) {
      suspend_shift(desktop, s);
      desktop.send_key(vk::kShift, kKeyUp);
    }
    desktop.send_key(vk::kControl, 0);
    desktop.send_key('V', 0);
    desktop.send_key('V', kKeyUp);
    desktop.send_key(vk::kControl, kKeyUp);
    restore_shift(desktop, s);
  }
  return 1;
}

}  // namespace wordlark
