// The keyboard hook as the system calls it: the keystroke is decoded once
// here, the engine answers whether it passes, and the chain is called on
// here, never from inside the engine.
#pragma once

#include <cstdint>

#include "keyhook/hook_process.h"

namespace wordlark {

intptr_t keyboard_hook(HookProcess& p, int code, uintptr_t wparam, intptr_t lparam) noexcept;

}  // namespace wordlark
