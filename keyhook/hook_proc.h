// The keyboard hook procedure: decides for every keystroke whether it is
// swallowed (1) or passed on, and carries out what typing means.
#pragma once

#include <cstdint>

#include "keyhook/hook_process.h"

namespace wordlark {

intptr_t keyboard_hook_proc(HookProcess& p, int code, uintptr_t wparam, intptr_t lparam) noexcept;
// A mouse button went down in this program: the held letters, and
// everything still on its way, go in first at their place.
void button_pressed(HookProcess& p) noexcept;

void end_composition(HookProcess& p);
// Learns the composition into the temporary dictionary when it is at least
// min_word_len long, and adds it to the recent list.
void learn_word(HookProcess& p);
void commit(HookProcess& p, const char* text, uint32_t length);
void choose_candidate(HookProcess& p, uint32_t row);

}  // namespace wordlark
