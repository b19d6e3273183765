// The keyboard state as it stands after the keystroke being handled.
#pragma once

#include <cstdint>

namespace wordlark {

// The state a hook reads may still be the one from before this keystroke
// (the system updates it as the message leaves the queue, after the hook).
// Applies the keystroke to it, so that every decision sees the state after
// it; a state that already holds the keystroke stays as it is.
void apply_keystroke(uint8_t state[256], uint32_t vk, uint32_t lparam);

}  // namespace wordlark
