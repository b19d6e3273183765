// The keyboard hook procedure: decides for every keystroke whether it is
// consumed or passed on, and carries out what typing means.
#pragma once

#include <cstdint>

#include "keyhook/hook_process.h"
#include "keyhook/key_event.h"

namespace wordlark {

enum class KeyAnswer : uint8_t { pass, consume };
// One keystroke taken from the queue (the hook chain's edge decodes it and
// calls on along the chain when it passes).
KeyAnswer answer_key(HookProcess& p, const KeyEvent& key) noexcept;
// A mouse button went down in this program: the held letters, and
// everything still on its way, go in first at their place.
void button_pressed(HookProcess& p) noexcept;
// Whatever this process holds (the word typed so far, text waiting in the
// queue) goes to the control focused in this thread now, without the
// clipboard; false when it could not (it stays held).
bool deliver_held_now(HookProcess& p) noexcept;
// Whether this process holds a word back or has text still on its way.
bool holds_text(const HookProcess& p);

void end_composition(HookProcess& p);
// A separator (or Enter) ended the composition: when it is at least
// min_word_len long and not a fragment (begun after a character of neither
// class), it is to be learnt into the temporary dictionary and added to the
// recent list; that is done by learn_pending_word, at the next keystroke.
void learn_word(HookProcess& p);
// Learns the word left to learn, if there is one (first thing at each
// keystroke), then counts the pair of words left to count.
void learn_pending_word(HookProcess& p);
// The word alone; its pair waits.
void learn_word_left(HookProcess& p);
void commit(HookProcess& p, const char* text, uint32_t length);
void choose_candidate(HookProcess& p, uint32_t row);

}  // namespace wordlark
