// The keyboard state as it stands after the keystroke being handled.
#pragma once

#include <cstdint>

#include "keyhook/key_event.h"

namespace wordlark {

// The state a hook reads may still be the one from before this keystroke
// (the system updates it as the message leaves the queue, after the hook).
// Applies the keystroke to it, so that every decision sees the state after
// it; a state that already holds the keystroke stays as it is.
void apply_keystroke(uint8_t state[256], const KeyEvent& key);

}  // namespace wordlark
