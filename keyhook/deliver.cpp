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

bool paste_key_arrives(Desktop& desktop, DeliveryState& s, uint32_t vk, uint32_t lparam,
                       const uint8_t* keyboard) {
  const bool up = (lparam & 0x80000000u) != 0;
  const bool paste_key = vk == vk::kInsert || vk == 'V';
  if (up) {
    if (!paste_key || !s.swallow_paste_up) return false;
    s.swallow_paste_up = false;
    return true;
  }
  if (s.pending.empty()) return false;
  const bool paste = vk == vk::kInsert ? down(keyboard, vk::kShift)
                                       : vk == 'V' && down(keyboard, vk::kControl);
  if (!paste) return false;
  const PendingPaste next = std::move(s.pending.front());
  s.pending.pop_front();
  const uint32_t n = static_cast<uint32_t>(next.text.size());
  if (next.placed || desktop.clipboard_set_text(next.text.data(), n)) return false;
  // The clipboard is held elsewhere now: the paste would insert its old
  // contents, so the text is typed and the paste key goes no further.
  if (!desktop.type_chars(next.text.data(), n)) desktop.beep();
  s.swallow_paste_up = true;
  return true;
}

bool join_last_paste(Desktop& desktop, DeliveryState& s, const char* text, uint32_t length) {
  if (s.pending.empty()) return false;
  PendingPaste& last = s.pending.back();
  if (last.text.size() + length > kMaxPasteBytes) return false;
  if (last.placed) {
    const std::string joined = last.text + std::string(text, length);
    if (!desktop.clipboard_set_text(joined.data(), static_cast<uint32_t>(joined.size())))
      return false;
  }
  last.text.append(text, length);
  return true;
}

bool deliver_behind_pastes(Desktop& desktop, DeliveryState& s, const char* text, uint32_t length,
                           int32_t use_ctrl_v) {
  if (s.pending.empty()) return false;
  // A paste of its own puts its text on the clipboard only at its own key.
  return join_last_paste(desktop, s, text, length) ||
         deliver_text(desktop, s, text, length, use_ctrl_v) != 0;
}

int deliver_text(Desktop& desktop, DeliveryState& s, const char* text, uint32_t length,
                 int32_t use_ctrl_v) {
  // A typist far ahead of the application: rather than more paste keys,
  // the text joins the last paste on its way (typed characters would
  // overtake every paste still queued).
  if (s.pending.size() >= kMaxPendingPastes && join_last_paste(desktop, s, text, length)) return 1;
  // With a paste still on its way, this text goes on the clipboard only at
  // its own paste key; else now.
  const bool now = s.pending.empty();
  if (s.pending.size() >= kMaxPendingPastes || (now && !desktop.clipboard_set_text(text, length)))
    return desktop.type_chars(text, length) ? 1 : 0;
  s.pending.push_back(PendingPaste{std::string(text, length), now});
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
