// What the lone taps of Ctrl, Alt and Shift do to the typing (Ctrl
// switches completion, Alt the case rule, Shift ends the held word),
// decided from the watchers' verdicts and a few facts of the typing: a
// pure step, carried out by the hook procedure like the other plans.
#pragma once

#include "keyhook/key_classify.h"
#include "keyhook/key_event.h"
#include "keyhook/key_plan.h"

namespace wordlark {

struct TapView {
  // This keystroke ends a lone tap of the modifier.
  bool ctrl = false;
  bool alt = false;
  bool shift = false;
  bool completion_on = false;  // before anything this key does
  bool held = false;           // letters are held
  bool console = false;        // the key goes to a console window
};

// Runs the three watchers over the keystroke, in the order their shared
// state asks for: Ctrl's always; Alt's and Shift's only while completion
// is on and Ctrl's tap did not end here (a tap's release changes nothing
// in the others), Shift's only when Alt's found no tap. The state is the
// one the hook procedure took for this keystroke, already holding it.
TapView watch_taps(TapState& taps, const uint8_t state[256], const KeyEvent& key, bool completion_on);

KeyPlan decide_taps(const TapView& view);

}  // namespace wordlark
