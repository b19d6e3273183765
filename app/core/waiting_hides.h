// Hides that wait for a paste. Hiding a popup costs Wine a good part of a
// millisecond, and the text of the word that just ended, which the program
// typed in waits for, would wait behind it: a hide sent with
// kHideAfterPaste is done once the text has been handed over, before
// anything else is shown, or after a moment at the latest. What the screen
// shows after each message that shows something is what hiding at once
// would have shown.
#pragma once

#include <cstdint>

namespace wordlark {

struct PopupSet {
  bool comp = false, cand = false, tips = false;
  bool any() const { return comp || cand || tips; }
};

constexpr uint32_t kHidesAtTheLatestMs = 100;

// Takes a display message. True when it is a hide that waits (it is only
// noted); otherwise `due` gets the hides to do before the message itself
// is handled. A popup painted again needs no hiding first.
bool take_display_message(PopupSet& waiting, uint32_t msg, uintptr_t wparam, PopupSet* due);

// The hides that waited, all of them, now (the paste is done, or the
// while is over).
PopupSet take_waiting_hides(PopupSet& waiting);

}  // namespace wordlark
