// Delivering text to the target application: the whole text on the
// clipboard, then one simulated paste keystroke.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "keyhook/desktop.h"

namespace wordlark {

// A paste whose keys are on their way. The keys the hook sends queue up
// behind the keystrokes already waiting, so in fast typing the next word
// may end before the last paste has happened: each paste's text goes on
// the clipboard as its own paste key comes through the hook.
struct PendingPaste {
  std::string text;
  bool placed;  // on the clipboard already
};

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
  std::deque<PendingPaste> pending;
  bool swallow_paste_up;   // the paste key's release, after its text was typed
};

// Called for every keystroke while pastes are on their way (pending not
// empty, or swallow_paste_up): at a paste key, puts that paste's text on
// the clipboard. True when the keystroke must be swallowed: the clipboard
// could not be had, and the text went out as typed characters instead.
bool paste_key_arrives(Desktop& desktop, DeliveryState& state, uint32_t vk, uint32_t lparam,
                       const uint8_t* keyboard);

// Shift+Insert, or Ctrl+V when use_ctrl_v is not 0. When the clipboard
// cannot take the text, the paste would insert what it held before: the
// text goes to the focused window as typed characters instead. 1 when
// the text went out one way or the other, 0 when neither could be done.
int deliver_text(Desktop& desktop, DeliveryState& state, const char* text, uint32_t length,
                 int32_t use_ctrl_v);

// Bounds on the pastes on their way, whose keys may never come back (the
// focus moved to another program meanwhile).
constexpr size_t kMaxPendingPastes = 64;
constexpr size_t kMaxPasteBytes = 64 * 1024;

// Adds text to the last paste on its way (putting it on the clipboard again
// when it is there already). False when there is none, it would grow past
// kMaxPasteBytes, or the clipboard cannot take it.
bool join_last_paste(Desktop& desktop, DeliveryState& state, const char* text, uint32_t length);

// Text that must not overtake the pastes on their way: it joins the last
// one or, when the clipboard cannot take the joined text now, follows as a
// paste of its own. False when no paste is on its way, or when the text
// could go out neither way.
bool deliver_behind_pastes(Desktop& desktop, DeliveryState& state, const char* text,
                           uint32_t length, int32_t use_ctrl_v);

void suspend_shift(Desktop& desktop, DeliveryState& state);
void restore_shift(Desktop& desktop, DeliveryState& state);
void suspend_ctrl(Desktop& desktop, DeliveryState& state);
void restore_ctrl(Desktop& desktop, DeliveryState& state);

}  // namespace wordlark
