#include "keyhook/tap_plan.h"

namespace wordlark {

TapView watch_taps(TapState& taps, const uint8_t state[256], const KeyEvent& key, bool completion_on) {
  TapView v;
  v.completion_on = completion_on;
  v.ctrl = ctrl_tap(taps, state, key) != 0;
  if (v.ctrl || !completion_on) return v;
  v.alt = alt_tap(taps, state, key) != 0;
  if (!v.alt) v.shift = shift_tap(taps, state, key) != 0;
  return v;
}

KeyPlan decide_taps(const TapView& v) {
  // Keys in a console are never touched, and nothing of ours happens
  // there: the watchers saw the key, so a combination begun there is no
  // tap elsewhere, and the key goes on as it is.
  if (v.console) return KeyPlan::of(Then::pass);
  if (v.ctrl) {
    // The word held goes out as typed before completion stops; whether it
    // is on afterwards is the application's answer to the switch.
    if (v.completion_on && v.held)
      return KeyPlan::of(Then::go_on_while_on, {Effect::commit_word, Effect::switch_completion});
    return KeyPlan::of(Then::go_on_while_on, {Effect::switch_completion});
  }
  if (!v.completion_on) {
    // Switched off elsewhere (the menu) while a word was held: it goes out
    // at its place now.
    if (v.held) return KeyPlan::of(Then::pass, {Effect::give_up_word});
    return KeyPlan::of(Then::pass);
  }
  if (v.alt) {
    // The open list follows the new rule at once.
    if (v.held) return KeyPlan::of(Then::consume, {Effect::switch_case, Effect::regather});
    return KeyPlan::of(Then::consume, {Effect::switch_case});
  }
  if (v.shift && v.held) return KeyPlan::of(Then::consume, {Effect::commit_word});
  return KeyPlan::of(Then::go_on);
}

}  // namespace wordlark
