// Keystroke classification: lone modifier taps, and the completion keys.
#pragma once

#include <cstdint>

#include "keyhook/seam/keyboard.h"
#include "keyhook/key_event.h"

namespace wordlark {

// What a key asks of the typing, as the keyboard and the typing state make it.
enum class Command : uint8_t {
  none,
  choose,       // a row of the page shown
  page_prev,
  page_next,
  cand_prev,
  cand_next,
  backspace,
  commit,       // Enter
  complete,     // Tab: the held letters grow to the highlighted key
  delete_cand,
  import_words,
  import_paragraph,
};

struct KeyCommand {
  Command what = Command::none;
  uint8_t row = 0;  // choose: the row of the page shown, from 0

  constexpr KeyCommand(Command w = Command::none) : what(w) {}
  static constexpr KeyCommand choose(uint8_t row) {
    KeyCommand c(Command::choose);
    c.row = row;
    return c;
  }
  bool operator==(const KeyCommand&) const = default;
  // A key that acts on the list the user sees.
  constexpr bool acts_on_list() const {
    return what != Command::none && what != Command::backspace && what != Command::import_words &&
           what != Command::import_paragraph;
  }
};

// One watcher for all three modifiers.
struct TapState {
  int32_t armed;           // 1 after a press of the watched modifier; 2 after a combination ended
  uint8_t combined_ctrl;   // 1: Ctrl was down at the last press of another key
  uint8_t combined_shift;
  uint8_t combined_alt;
  uint8_t keyboard[256];   // taken anew at every test
};

// 1 when this keystroke is the release that ends a lone tap of the
// modifier, over the state read for this keystroke (already holding it):
// nothing changes the thread's keyboard state between the three tests, so
// the hook procedure reads it once for all of them.
int modifier_tap(TapState& taps, const uint8_t state[256], const KeyEvent& key, uint8_t m,
                 uint8_t& combined);
int ctrl_tap(TapState& taps, const uint8_t state[256], const KeyEvent& key);
int shift_tap(TapState& taps, const uint8_t state[256], const KeyEvent& key);
int alt_tap(TapState& taps, const uint8_t state[256], const KeyEvent& key);

struct ClassifyInput {
  const uint8_t* keyboard;          // the state the hook took for this keystroke
  int32_t choose_by_function_keys;
  bool composition_empty;
  bool candidates_empty;
};

KeyCommand classify_key(const KeyEvent& key, const ClassifyInput& in);

}  // namespace wordlark
