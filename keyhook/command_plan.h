// What a command key does to the typing, decided from what the typing
// holds and shows: a pure step, carried out by the hook procedure.
#pragma once

#include <cstdint>

#include "keyhook/key_classify.h"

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

enum class Effect : uint8_t {
  choose,            // the row's text replaces the held letters
  move,              // page or highlight; shown when it moved, else a beep
  erase_last,        // Backspace in the held letters
  learn_word,        // the held word is to be learnt
  commit_word,       // the held letters go out as typed, the popups hide
  give_up_word,      // the held letters go out at their place, unlearnt
  complete,          // the held letters grow to the highlighted key
  delete_candidate,  // the highlighted row leaves the temporary dictionary
  import_words,      // asks the application
  import_paragraph,
};

// After the effects: the key is consumed, goes on to the application, or is
// no command here (the character it types decides).
enum class Then : uint8_t { consume, pass, type };

struct CommandPlan {
  Effect effects[2]{};
  uint8_t count = 0;
  Then then = Then::type;
  KeyCommand command;  // the command the effects serve (its row, its move)

  bool operator==(const CommandPlan& o) const;
};

CommandPlan decide_command(const TypingView& view, KeyCommand command);

}  // namespace wordlark
