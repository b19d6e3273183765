// The modifier taps' decisions, as a table: the watchers' verdicts and the
// typing in; the effects and whether the key goes on, out. Then the
// watchers as the hook runs them for one keystroke.
#include "keyhook/tap_plan.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "keyhook/key_state.h"
#include "unit/key_plan_print.h"

namespace wordlark {

namespace {

using E = Effect;

enum Tap { none, ctrl, alt, shift };

TapView view(Tap tap, bool on, bool held, bool console = false) {
  TapView v;
  v.ctrl = tap == ctrl;
  v.alt = tap == alt;
  v.shift = tap == shift;
  v.completion_on = on;
  v.held = held;
  v.console = console;
  return v;
}

TEST(DecideTaps, EachTapAsTheTypingStands) {
  struct Row {
    const char* name;
    TapView view;
    KeyPlan plan;
  };
  const bool on = true, off = false, held = true, empty = false;
  const std::vector<Row> rows = {
      {"Ctrl, on, held: the word goes out first",
       view(ctrl, on, held), KeyPlan::of(Then::go_on_while_on, {E::commit_word, E::switch_completion})},
      {"Ctrl, on, nothing held", view(ctrl, on, empty), KeyPlan::of(Then::go_on_while_on, {E::switch_completion})},
      // Switched off by the menu with a word held: the switch back keeps it.
      {"Ctrl, off, held", view(ctrl, off, held), KeyPlan::of(Then::go_on_while_on, {E::switch_completion})},
      {"no tap, off, held", view(none, off, held), KeyPlan::of(Then::pass, {E::give_up_word})},
      {"no tap, off, nothing held", view(none, off, empty), KeyPlan::of(Then::pass)},
      {"Alt, held: the list follows the rule",
       view(alt, on, held), KeyPlan::of(Then::consume, {E::switch_case, E::regather})},
      {"Alt, nothing held", view(alt, on, empty), KeyPlan::of(Then::consume, {E::switch_case})},
      {"Shift, held", view(shift, on, held), KeyPlan::of(Then::consume, {E::commit_word})},
      {"Shift, nothing held: no tap of ours", view(shift, on, empty), KeyPlan::of(Then::go_on)},
      {"no tap, on", view(none, on, held), KeyPlan::of(Then::go_on)},
  };
  for (const Row& r : rows) EXPECT_EQ(r.plan, decide_taps(r.view)) << r.name;
}

// Nothing of ours happens in a console, whatever the tap and the typing:
// not even a word held elsewhere goes out there.
TEST(DecideTaps, InAConsoleEveryKeyGoesOnUntouched) {
  for (Tap tap : {none, ctrl, alt, shift})
    for (bool on : {false, true})
      for (bool held : {false, true}) {
        SCOPED_TRACE(testing::Message() << "tap " << tap << " on " << on << " held " << held);
        EXPECT_EQ(KeyPlan::of(Then::pass), decide_taps(view(tap, on, held, true)));
      }
}

// One keystroke through the watchers, the state taken as the hook takes
// it (already holding the keystroke).
TapView watch(TapState& taps, uint32_t key, bool up, bool on) {
  uint8_t state[256] = {};
  const KeyEvent k = decode_key(key, up ? 0xC0000001u : 0x00000001u);
  apply_keystroke(state, k);
  return watch_taps(taps, state, k, on);
}

TEST(WatchTaps, AltAndShiftAreWatchedOnlyWhileCompletionIsOn) {
  for (uint32_t key : {uint32_t{vk::kMenu}, uint32_t{vk::kShift}}) {
    SCOPED_TRACE(key);
    for (bool on : {false, true}) {
      TapState taps{};
      watch(taps, key, false, on);
      const TapView v = watch(taps, key, true, on);
      EXPECT_EQ(on && key == vk::kMenu, v.alt);
      EXPECT_EQ(on && key == vk::kShift, v.shift);
      EXPECT_FALSE(v.ctrl);
      EXPECT_EQ(on, v.completion_on);
    }
  }
  // Ctrl's tap is watched either way: it is what switches completion on.
  for (bool on : {false, true}) {
    TapState taps{};
    watch(taps, vk::kControl, false, on);
    EXPECT_TRUE(watch(taps, vk::kControl, true, on).ctrl);
  }
}

}  // namespace
}  // namespace wordlark
