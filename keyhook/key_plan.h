// What a keystroke does to the typing, as a plan of effects decided by a
// pure step (command_plan.h for the command keys, character_plan.h for the
// character a key types) and carried out, effect by effect, by the hook
// procedure. The modifier taps (tap_plan.h) plan so too, ahead of both.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "keyhook/key_classify.h"

namespace wordlark {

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
  hold_letter,       // the character joins the held letters, the list follows
  mark_fragment,     // the letters typed next are a piece of a longer word
  follow_neighbour,  // the character is what now stands before the caret
  note_separator,    // the character ends the word, for the next one's context
  add_separator,     // the character joins the held letters, which end with it
  switch_completion, // asks the application to switch completion on or off
  switch_case,       // asks the application to switch the case rule
  regather,          // the list is gathered and shown again
};

// After the effects: the key is consumed, goes on to the application (with
// the plan's character behind anything of ours on its way), is no command
// here (the character it types decides), or is consumed when the letter
// held could be shown (when not, the held letters go out and the key
// follows them). A tap plan may leave the key to the steps after it:
// always, or while completion is on after its effects (the application
// switches it); when it is not, the held letters go out and the key passes.
enum class Then : uint8_t { consume, pass, type, consume_when_shown, go_on, go_on_while_on };

constexpr int kNoCharacter = -1;

struct KeyPlan {
  Effect effects[4]{};
  uint8_t count = 0;
  Then then = Then::type;
  KeyCommand command;  // the command the effects serve (its row, its move)
  int character = kNoCharacter;  // the character the effects and the pass take

  static KeyPlan of(Then then, std::initializer_list<Effect> effects = {},
                    int character = kNoCharacter, KeyCommand command = {}) {
    KeyPlan p;
    p.command = command;
    p.then = then;
    p.character = character;
    for (Effect e : effects) p.effects[p.count++] = e;
    return p;
  }
  bool operator==(const KeyPlan& o) const {
    return count == o.count && then == o.then && command == o.command &&
           character == o.character && std::equal(effects, effects + count, o.effects);
  }
};

}  // namespace wordlark
