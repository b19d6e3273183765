// The desktop seam's typing: what the library hands the focused window
// (characters, keys, a paste through the clipboard) and the beep when it
// cannot.
#pragma once

#include <cstdint>

#include "keyhook/seam/keyboard.h"

namespace wordlark {

class Typing {
 public:
  // Asks the application to put the text on the clipboard for the paste
  // key on its way: it keeps the user's clipboard meanwhile and gives it
  // back once the text was read. False when it cannot (it does not answer,
  // another program keeps the clipboard open).
  virtual bool clipboard_offer(const char* text, uint32_t length) = 0;
  // The user's own paste key is on its way to the program: the application
  // puts the user's clipboard back at once if nothing lent is still unread.
  virtual void clipboard_users_paste() = 0;
  // Hands the bytes to the focused window as typed characters, in order
  // and past the keyboard hook, taken by the window before this call
  // returns (sent, not posted): ahead of anything still in the input
  // queue. False when there is no window to take them.
  virtual bool send_chars(const char* text, uint32_t length) = 0;
  // keybd_event with this scan code (flags: kKeyExtended, kKeyUp): the
  // library's own keys carry a mark in it that no keyboard sends.
  virtual void send_key(uint8_t vk, uint8_t scan, uint32_t flags) = 0;
  // The key handed to the focused window before this call returns, as the
  // message loop would (its character too), with these modifier entries
  // (kModifierEntries' order) shown for it.
  virtual void send_key_now(uint8_t vk, uint32_t flags, const uint8_t modifiers[9]) = 0;
  virtual void beep() = 0;

 protected:
  ~Typing() = default;
};

}  // namespace wordlark
