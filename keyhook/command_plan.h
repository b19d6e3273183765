// What a command key does to the typing, decided from what the typing
// holds and shows: a pure step, carried out by the hook procedure.
#pragma once

#include <cstdint>

#include "keyhook/key_classify.h"
#include "keyhook/key_plan.h"

namespace wordlark {

// What the decision reads of the typing.
struct TypingView {
  // The list changed under the user since a key acted on it, and this key
  // (a press, not a modifier's) is the first to come since.
  bool list_unseen = false;
  bool list_empty = true;
  uint8_t current_row = 0;  // the highlighted row of the page shown
  // Choosing the highlighted row would deliver the held letters unchanged.
  bool current_types_held = false;
  // The highlighted key is longer than the held letters.
  bool completes = false;
};

KeyPlan decide_command(const TypingView& view, KeyCommand command);

}  // namespace wordlark
