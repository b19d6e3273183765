// Which caret a keystroke types at: the system's caret of the thread, or
// for a program that draws its own, the caret it publishes to assistive
// software. Also what follows from it: whether letters are held, where
// the popups go and which paste key the control understands.
#pragma once

#include <cstdint>

#include "keyhook/seam/caret_questions.h"
#include "keyhook/seam/focus_windows.h"

namespace wordlark {

enum class CaretFrom : uint8_t { none, system, accessible };

struct CaretChoice {
  // The popups ask the desktop for the system's caret unless a keystroke
  // found another.
  CaretFrom from = CaretFrom::system;
  uint32_t focus = 0;  // the control it is of (accessible only)
  Point at{};          // its top left on the screen (accessible only)
};

// Controls that published no caret lately, so that a keystroke there does
// not ask again (each question runs the control's own code).
struct AccessibleMemory {
  struct Entry {
    uint32_t focus;
    uint32_t until;  // tick_ms from which it is asked again
  };
  static constexpr int kEntries = 8;
  Entry entries[kEntries] = {};
  uint32_t next = 0;
};

// A control without a caret object of its own is asked again after this
// long (it may make one when a field in it takes the focus); one that did
// not answer at all, after longer.
constexpr uint32_t kNoCaretAskAgainMs = 3000;
constexpr uint32_t kNoAnswerAskAgainMs = 15000;

// The caret this keystroke types at. The system's caret wins where there
// is one; without it the focused control is asked for its accessible
// caret, unless it answered nothing a moment ago. `held`: the caret the
// word held so far was typed at, if any: a control that reports its
// caret hidden meanwhile (some report the blink) keeps it there, since
// the letters it would have moved it with are ours.
CaretChoice choose_caret(CaretQuestions& d, AccessibleMemory& memory, const FocusFacts& facts,
                         const CaretChoice* held);

// A click may have moved the focus into a field that publishes a caret.
void forget_accessible_answers(AccessibleMemory& memory);

// Where the popups go for this choice, in screen coordinates.
bool caret_point(CaretQuestions& d, const CaretChoice& caret, Point* out);

// The paste key's setting for a delivery: a control that draws its own
// caret is no edit control and may not know Shift+Insert; Ctrl+V pastes
// nearly everywhere.
int32_t ctrl_v_setting(int32_t use_ctrl_v_paste_key, const CaretChoice& caret);

}  // namespace wordlark
