// Keystroke classification: lone modifier taps, and the completion keys.
#pragma once

#include <cstdint>

#include "keyhook/seam/keyboard.h"
#include "keyhook/key_event.h"

namespace wordlark {

enum KeyAction : int32_t {
  action_none = 0,
  // 1..9: action_choose, the row code - 1 of the current page
  action_page_prev = 11,
  action_page_next = 12,
  action_backspace = 13,
  action_cand_prev = 14,
  action_cand_next = 15,
  action_commit = 16,
  action_complete = 19,
  action_delete_cand = 20,
  action_import_words = 21,
  action_import_paragraph = 22,
};

inline bool is_choose_action(int32_t a) { return a >= 1 && a <= 9; }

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

KeyAction classify_key(const KeyEvent& key, const ClassifyInput& in);

}  // namespace wordlark
