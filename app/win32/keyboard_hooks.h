// The application's hold on the keyboard: the shared data every library
// reads, and the hooks, installed from a thread of their own that does
// nothing but pump messages, so that a busy toolbar, options sheet or
// message box never keeps another program's keys waiting.
#pragma once

#include <cstdint>

#include "common/hook_data.h"

namespace wordlark {

// How long programs that hold a word have, in all, to deliver it at Exit.
constexpr uint32_t kLetGoMs = 1000;

// Creates the shared data; before any call into the library. False when it
// cannot be made (or another version's is in use).
bool shared_data_create();
// Installs the hooks from the hook thread with the application's windows;
// returns once they are in, false when they could not be.
bool keyboard_hooks_start(const InitHookParams& params);
// Lets go of the keyboard: first every program that holds a word gets it
// delivered where it was typed (each asked, for at most timeout_ms in all;
// the 64-bit companion does the same for 64-bit programs and ends), then
// the hooks go and the thread ends. The calling thread answers the
// messages sent to it meanwhile. Once only; later calls do nothing.
void keyboard_hooks_stop(uint32_t timeout_ms);
// Releases the shared data, after the hooks have gone.
void shared_data_release();
// The shared data while it is there (the popups' placements); null otherwise.
const HookData* shared_data();

}  // namespace wordlark
