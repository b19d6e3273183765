// Programs that draw their own caret: which caret a keystroke types at,
// when a control's accessible caret is asked for and asked again, where
// the popups go and which paste key the text comes by, on the simulated
// desktop.
#include "keyhook/caret_source.h"

#include <functional>

#include <gtest/gtest.h>

#include "sim/sim_keys.h"
#include "sim/sim_world.h"

namespace wordlark {
namespace {

using sim::run_keys;
using sim::SimDesktop;
using sim::SimWorld;
using sim::WorldOptions;
using Words = std::vector<std::string>;

constexpr Rect kOwnCaret{400, 220, 401, 236};

bool sent_paste(const SimDesktop& d, uint8_t vk) {
  for (const sim::SentKey& k : d.sent_keys)
    if (k.vk == vk && !(k.flags & kKeyUp)) return true;
  return false;
}

struct Focus {
  const char* name;
  std::function<void(SimDesktop&)> set;
  bool held;
  Point popup;  // the composition popup's top left, when held
  bool asks;    // the control's accessible caret is asked for
  bool remote = false;
};

TEST(AccessibleCaret, TheSystemCaretWinsAndAPublishedVisibleCaretIsTheOnlyOther) {
  const Point below_system{200, 300 + sim::kCharHeight};
  const Point below_own{kOwnCaret.left, kOwnCaret.top + sim::kCharHeight};
  const Focus cases[] = {
      {"an edit control's caret", [](SimDesktop&) {}, true, below_system, false},
      {"the system caret before a published one",
       [](SimDesktop& d) {
         d.draw_own_caret(kOwnCaret);
         d.caret_window = true;
         d.shift_insert_unknown = false;
       },
       true, below_system, false},
      {"a caret drawn by the control and published", [](SimDesktop& d) { d.draw_own_caret(kOwnCaret); },
       true, below_own, true},
      {"a published caret reported invisible",
       [](SimDesktop& d) {
         d.draw_own_caret(kOwnCaret);
         d.accessible = AccessibleAnswer::hidden;
       },
       false, {}, true},
      {"a published caret of no height",
       [](SimDesktop& d) { d.draw_own_caret(Rect{400, 220, 401, 220}); }, false, {}, true},
      {"no caret object", [](SimDesktop& d) {
         d.draw_own_caret(kOwnCaret);
         d.accessible = AccessibleAnswer::none;
       },
       false, {}, true},
      {"a control that does not answer",
       [](SimDesktop& d) {
         d.draw_own_caret(kOwnCaret);
         d.accessible = AccessibleAnswer::no_answer;
       },
       false, {}, true},
      {"another thread's control",
       [](SimDesktop& d) {
         d.draw_own_caret(kOwnCaret);
         d.focus_other_thread = true;
       },
       false, {}, false},
      {"a menu open over a published caret",
       [](SimDesktop& d) {
         d.draw_own_caret(kOwnCaret);
         d.menu_mode = true;
       },
       false, {}, false},
      {"another program's keys in the hook's thread",
       [](SimDesktop& d) { d.draw_own_caret(kOwnCaret); }, false, {}, false, true},
  };
  for (const Focus& c : cases) {
    SCOPED_TRACE(c.name);
    WorldOptions o;
    o.tmp_words = {"above", "about"};
    o.remote = c.remote;
    SimWorld w(o);
    ASSERT_TRUE(w.start());
    c.set(w.desktop);
    run_keys(w.desktop, "ab");
    EXPECT_EQ(c.held ? "" : "ab", w.desktop.editor_text);
    EXPECT_EQ(c.held, w.app.state.comp.visible);
    EXPECT_EQ(c.asks, w.desktop.accessible_asks > 0);
    if (c.held) {
      EXPECT_EQ(c.popup.x, w.shared.comp_placement.left);
      EXPECT_EQ(c.popup.y, w.shared.comp_placement.top);
    }
    // Chosen, the word arrives by the paste key the control knows.
    run_keys(w.desktop, "{Ctrl+2} ");
    EXPECT_EQ(c.held ? "about " : "ab ", w.desktop.editor_text);
    if (c.held && !c.remote) {
      EXPECT_EQ(c.asks, sent_paste(w.desktop, 'V'));
      EXPECT_EQ(!c.asks, sent_paste(w.desktop, vk::kInsert));
    }
  }
}

struct Again {
  const char* name;
  AccessibleAnswer first;
  uint32_t later_ms;  // between the two words
  bool asked_again;
};

// The first word's letter finds the answer; the next word's first letter,
// this long after, asks again or not.
TEST(AccessibleCaret, AControlThatAnsweredNothingIsLeftAloneForAWhile) {
  const Again cases[] = {
      {"no caret object, at once", AccessibleAnswer::none, 0, false},
      {"no caret object, just before its time", AccessibleAnswer::none, kNoCaretAskAgainMs - 1, false},
      {"no caret object, after its time", AccessibleAnswer::none, kNoCaretAskAgainMs, true},
      {"no answer, after a caret object's time", AccessibleAnswer::no_answer, kNoCaretAskAgainMs, false},
      {"no answer, after its own time", AccessibleAnswer::no_answer, kNoAnswerAskAgainMs, true},
      {"an invisible caret, at once", AccessibleAnswer::hidden, 0, true},
      {"a visible caret, at once", AccessibleAnswer::shown, 0, true},
  };
  for (uint32_t clock : {0u, 0xFFFFFF00u}) {  // the tick count wraps meanwhile too
    for (const Again& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " from tick " + std::to_string(clock));
      SimWorld w;
      ASSERT_TRUE(w.start());
      w.desktop.draw_own_caret(kOwnCaret);
      w.desktop.accessible = c.first;
      w.desktop.clock_ms = clock;
      run_keys(w.desktop, "x ");
      w.desktop.clock_ms += c.later_ms;
      const int before = w.desktop.accessible_asks;
      ASSERT_GT(before, 0);
      run_keys(w.desktop, "y");
      EXPECT_EQ(c.asked_again, w.desktop.accessible_asks > before);
    }
  }
}

TEST(AccessibleCaret, AnotherControlOrAClickIsAskedAtOnce) {
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "a click" : "another control");
    SimWorld w;
    ASSERT_TRUE(w.start());
    w.desktop.draw_own_caret(kOwnCaret);
    w.desktop.accessible = AccessibleAnswer::none;
    run_keys(w.desktop, "x ");
    ASSERT_EQ(1, w.desktop.accessible_asks);
    // The field now publishes its caret.
    w.desktop.accessible = AccessibleAnswer::shown;
    if (click)
      w.desktop.click(std::string::npos);
    else
      ++w.desktop.focus_id;
    run_keys(w.desktop, "yz");
    EXPECT_EQ("x ", w.desktop.editor_text) << "y and z held";
    run_keys(w.desktop, " ");
    EXPECT_EQ("x yz ", w.desktop.editor_text);
    EXPECT_EQ(Words{"yz"}, SimWorld::dict_keys(w.tmp_db_path()));
  }
}

// A caret that comes while a word is typed past it holds none of that
// word (its rest would be completed and learnt as a word); one that a
// control reports hidden while a word is held keeps the word there.
TEST(AccessibleCaret, AWordIsHeldWholeOrNotAtAll) {
  struct Case {
    const char* name;
    AccessibleAnswer first;
    const char* before;
    std::function<void(SimDesktop&)> change;
    const char* after;
    Words learnt;
  };
  const Case cases[] = {
      {"the caret found again mid-word", AccessibleAnswer::none, "hel",
       [](SimDesktop& d) {
         d.accessible = AccessibleAnswer::shown;
         d.clock_ms += kNoCaretAskAgainMs;
       },
       "lo abc ", {"abc"}},
      {"the caret reported hidden mid-word", AccessibleAnswer::shown, "hel",
       [](SimDesktop& d) { d.accessible = AccessibleAnswer::hidden; }, "lo abc ", {"hello"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimWorld w;
    ASSERT_TRUE(w.start());
    w.desktop.draw_own_caret(kOwnCaret);
    w.desktop.accessible = c.first;
    run_keys(w.desktop, c.before);
    c.change(w.desktop);
    run_keys(w.desktop, c.after);
    EXPECT_EQ("hello abc ", w.desktop.editor_text);
    EXPECT_EQ(c.learnt, SimWorld::dict_keys(w.tmp_db_path()));
  }
}

}  // namespace
}  // namespace wordlark
