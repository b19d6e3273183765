// What the character a key types does to the held word (joins it, ends it
// as a separator, or makes it go out as it stands), decided from the key
// and a few facts of the typing: a pure step, carried out by the hook
// procedure like the command keys' plans.
#pragma once

#include <cstdint>

#include "keyhook/key_event.h"
#include "keyhook/key_plan.h"

namespace wordlark {

// The character's class in the shared tables.
enum class CharKind : uint8_t {
  word,       // a printable word character
  separator,  // ends a word (printable or not)
  neither,    // Tab, Escape, a letter outside the word characters
};

struct CharacterView {
  bool held = false;         // letters are held
  bool ctrl_or_alt = false;  // Ctrl or Alt is down in the user's keyboard
  // What the layout says the key types, asked only where
  // character_asks_layout says so (asking takes a pending accent).
  int typed = 0;  // the number of characters
  int ch = 0;     // the first of them
  CharKind kind = CharKind::neither;
};

// Whether the decision reads what the key types.
bool character_asks_layout(const KeyEvent& key, bool ctrl_or_alt);

KeyPlan decide_character(const CharacterView& view, const KeyEvent& key);

}  // namespace wordlark
