// A key that goes on untouched while nothing is held asks nothing about
// the window it goes to. Skipping the questions changes nothing: the same
// seeded runs of keys and window changes go to a library that asks them
// for every key and to one that skips them, and after every step the text,
// the popups, the messages to the application, the beeps and the keys
// seen held down are the same.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "keyhook/hook_process.h"
#include "sim/sim_world.h"

namespace wordlark {
namespace {

using sim::SimDesktop;
using sim::SimWorld;
using sim::WorldOptions;

WorldOptions words() {
  WorldOptions o;
  o.tmp_words = {"aab", "abc", "abd", "bad", "cab", "dab"};
  o.min_word_len = 2;
  return o;
}

struct Step {
  enum Kind {
    text, tap, chord, packet, click, pump, foreground_moves, console, no_foreground,
    password, no_caret, menu, excluded, hang, type_ahead
  } kind;
  std::string chars;
  std::vector<uint8_t> keys;
};

std::vector<Step> random_steps(unsigned seed, int count) {
  std::mt19937 rng(seed);
  auto pick = [&](size_t n) { return rng() % n; };
  static const char* const texts[] = {"a", "b", "c", "d", "ab", "Ab", " ", ",", ". ", "7", "!"};
  static const uint8_t taps[] = {vk::kReturn, vk::kTab,  vk::kEscape, vk::kBack,  vk::kLeft,
                                 vk::kDown,   vk::kNext, vk::kDelete, 0x74 /* F5 */};
  // Ours among them: the lone modifier taps and the choose keys.
  static const std::vector<uint8_t> chords[] = {
      {vk::kControl}, {vk::kShift}, {vk::kMenu}, {vk::kControl, 'S'}, {vk::kControl, '1'},
      {vk::kControl, 'V'}, {vk::kShift, vk::kLeft}, {vk::kMenu, 'F'}};
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) {
    const size_t r = pick(100);
    if (r < 45)
      steps.push_back({Step::text, texts[pick(sizeof texts / sizeof *texts)], {}});
    else if (r < 60)
      steps.push_back({Step::tap, "", {taps[pick(sizeof taps / sizeof *taps)]}});
    else if (r < 72)
      steps.push_back({Step::chord, "", chords[pick(sizeof chords / sizeof *chords)]});
    else if (r < 74)
      steps.push_back({Step::packet, pick(2) ? "\xE9" : "\xFC", {}});
    else if (r < 76)
      steps.push_back({Step::click, "", {}});
    else if (r < 84)
      steps.push_back({Step::pump, "", {}});
    else
      steps.push_back({static_cast<Step::Kind>(Step::foreground_moves + pick(8)), "", {}});
  }
  return steps;
}

// The window changes flip a state back and forth.
void apply(SimWorld& w, const Step& s) {
  SimDesktop& d = w.desktop;
  switch (s.kind) {
    case Step::text: d.type(s.chars); break;
    case Step::tap: d.tap(s.keys[0]); break;
    case Step::chord: d.chord(s.keys); break;
    case Step::packet: d.type_packet(static_cast<uint8_t>(s.chars[0])); break;
    case Step::click: d.click(d.editor_text.size() / 2); break;
    case Step::pump: d.pump(); break;
    case Step::foreground_moves: d.foreground_id = d.foreground_id == 1 ? 2 : 1; break;
    case Step::console:
      d.foreground = d.foreground == "ConsoleWindowClass" ? "Notepad" : "ConsoleWindowClass";
      break;
    case Step::no_foreground:
      if (d.foreground)
        d.foreground.reset();
      else
        d.foreground = "Notepad";
      break;
    case Step::password: d.password_focus = !d.password_focus; break;
    case Step::no_caret: d.caret_window = !d.caret_window; break;
    case Step::menu: d.menu_mode = !d.menu_mode; break;
    case Step::excluded: {
      char* list = w.shared.excluded_programs;
      std::strcpy(list, list[0] ? "" : "calc.exe; notepad.exe");
      break;
    }
    case Step::hang: d.app_hung = !d.app_hung; break;
    case Step::type_ahead: d.type_ahead = !d.type_ahead; break;
  }
}

std::string seen(SimWorld& w) {
  std::ostringstream o;
  const SimDesktop& d = w.desktop;
  const sim::AppState& a = w.app.state;
  o << "text [" << d.editor_text << "] caret " << d.text_caret() << " beeps " << d.beeps
    << " clipboard [" << d.clipboard_text() << "]\n";
  o << "comp " << a.comp.visible << " [" << a.comp.typed << "|" << a.comp.rest << "]\n";
  o << "cand " << a.cand.visible << " sel " << a.cand.selected;
  for (const std::string& r : a.cand.rows) o << " [" << r << "]";
  o << "\nenabled " << w.shared.config.ime_enabled << " case " << w.shared.config.case_sensitive
    << "\nmessages";
  for (const std::string& m : w.app.log) o << " " << m;
  o << "\ndown";
  for (uint8_t m : {vk::kShift, vk::kControl, vk::kMenu}) o << " " << d.is_down(m);
  return o.str();
}

TEST(QuickPass, KeysPassedWithoutQuestionsGiveWhatTheyGiveWithThem) {
  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SimWorld asking(words()), quick(words());
    ASSERT_TRUE(asking.start());
    ASSERT_TRUE(quick.start());
    asking.process().keyboard.quick_pass = false;
    for (SimWorld* w : {&asking, &quick}) w->desktop.user_copies("the user's clipboard");
    const std::vector<Step> steps = random_steps(seed, 400);
    for (size_t i = 0; i < steps.size(); ++i) {
      apply(asking, steps[i]);
      apply(quick, steps[i]);
      ASSERT_EQ(seen(asking), seen(quick)) << "after step " << i << " (kind " << steps[i].kind << ")";
    }
    asking.desktop.pump();
    quick.desktop.pump();
    EXPECT_EQ(seen(asking), seen(quick));
    EXPECT_LT(quick.desktop.window_questions, asking.desktop.window_questions);
    quick.finish();
    asking.finish();
  }
}

// Each keystroke's questions about the focus and the caret are asked inside
// the one scope the edge opens for it, and the chain is called after it
// ends: what the system answered is never kept past the keystroke.
TEST(QuickPass, EachKeystrokeAsksInsideItsOwnScope) {
  SimWorld w(words());
  ASSERT_TRUE(w.start());
  SimDesktop& d = w.desktop;
  d.type("ab cab, ");
  d.tap(vk::kReturn);
  d.press('C');
  d.pump();
  d.release('C');
  EXPECT_GT(d.window_questions, 0);
  EXPECT_GT(d.next_hook_calls, 0);
  EXPECT_EQ(d.hook_calls, d.keystrokes_begun);
  EXPECT_EQ(0, d.keystrokes_open);
  EXPECT_EQ(0, d.outside_scope_faults);
  w.finish();
}

// The keys between words ask nothing; a letter still asks where it goes.
TEST(QuickPass, OnlyTheKeysOfAWordAskAboutTheWindow) {
  SimWorld w(words());
  ASSERT_TRUE(w.start());
  SimDesktop& d = w.desktop;
  d.type("ab ");
  d.pump();
  d.window_questions = 0;
  d.type(", ");
  d.tap(vk::kReturn);
  d.tap(vk::kEnd);
  EXPECT_EQ(0, d.window_questions);
  d.press('C');
  EXPECT_GT(d.window_questions, 0);
  // Its release goes no further whatever the window: it asks nothing, not
  // even the keyboard's state.
  d.window_questions = 0;
  d.keyboard_reads = 0;
  d.release('C');
  EXPECT_EQ(0, d.window_questions);
  EXPECT_EQ(0, d.keyboard_reads);
  d.type(" ");
  d.pump();
  EXPECT_EQ("ab , \nc ", d.editor_text);
  w.finish();
}

// A shortcut typed where nothing is held back (a password) leaves the next
// lone Ctrl elsewhere a tap, as on the path that asks.
TEST(QuickPass, AShortcutInAPasswordFieldSpoilsNoLaterTap) {
  for (bool quick : {false, true}) {
    SimWorld w(words());
    ASSERT_TRUE(w.start());
    w.process().keyboard.quick_pass = quick;
    SimDesktop& d = w.desktop;
    d.password_focus = true;
    d.chord({vk::kControl, 'S'});
    d.password_focus = false;
    w.app.clear_log();
    d.chord({vk::kControl});
    EXPECT_EQ(std::vector<std::string>{"ID_ENABLED"}, w.app.log) << "quick " << quick;
    w.finish();
  }
}

}  // namespace
}  // namespace wordlark
