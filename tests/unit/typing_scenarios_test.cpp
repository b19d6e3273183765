// Typing scenarios end to end on the simulated desktop: keys in, and out
// what the user would see arrive, what the dictionary and the recent list
// hold, and what the popups show.
#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
// From the AddressSanitizer runtime.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <gtest/gtest.h>

#include "common/messages.h"
#include "dictdb/dict_query.h"
#include "dictdb/dict_words.h"
#include "dictdb/mapped_dict.h"
#include "keyhook/char_class.h"
#include "keyhook/library.h"
#include "sim/sim_keys.h"
#include "sim/sim_world.h"
#include "dict_bytes.h"

namespace wordlark {
namespace {

using sim::run_keys;
using sim::SimWorld;
using sim::WorldOptions;
using Words = std::vector<std::string>;

struct Scenario {
  const char* name;
  WorldOptions options;
  const char* keys;
  const char* arrived;
  Words tmp_after;     // keys of the temporary dictionary afterwards
  Words recent_after;  // the recent list afterwards
  int beeps = 0;
};

// Each scenario runs twice: with the keyboard state the hook reads still
// from before the keystroke (as real systems give it) and already after it.
void run(const Scenario& s) {
  for (bool lags : {true, false}) {
    SCOPED_TRACE(std::string(s.name) + (lags ? " (state before the key)" : " (state after the key)"));
    SimWorld w(s.options);
    w.desktop.state_lags_keystroke = lags;
    ASSERT_TRUE(w.start());
    run_keys(w.desktop, s.keys);
    EXPECT_EQ(s.arrived, w.desktop.editor_text);
    EXPECT_EQ(s.tmp_after, SimWorld::dict_keys(w.tmp_db_path()));
    EXPECT_EQ(s.recent_after, w.process().learning.recent->words);
    EXPECT_EQ(s.beeps, w.desktop.beeps);
    EXPECT_FALSE(w.desktop.runaway);
  }
}

WorldOptions with_tmp(Words words) {
  WorldOptions o;
  o.tmp_words = std::move(words);
  return o;
}

TEST(TypingScenarios, CommittingWithSeparatorsEnterAndTaps) {
  WorldOptions min3;
  min3.min_word_len = 3;
  WorldOptions keyword;
  keyword.db_list = {{{"brb", "be right back"}}};
  const Scenario cases[] = {
      {"a word and a space arrive as one paste and are learnt", {}, "abc ", "abc ", {"abc"},
       {"abc"}},
      {"a separator with nothing typed passes on", {}, " , ", " , ", {}, {}},
      {"punctuation ends the word and arrives after it", {}, "hi, you!", "hi, you!",
       {"hi", "you"}, {"hi", "you"}},
      {"short words are delivered but not learnt", min3, "an ant ", "an ant ", {"ant"}, {"ant"}},
      {"Enter without candidates delivers the word, then its line break", {}, "xyz{Enter}",
       "xyz\n", {"xyz"}, {"xyz"}},
      {"Tab at the end of a word without candidates follows it", {}, "xyz{Tab}", "xyz\t", {}, {}},
      {"Enter with candidates pastes the current value, learns nothing",
       with_tmp({"apple", "apply"}), "app{Enter}", "apple", {"apple", "apply"}, {"apple"}},
      {"Ctrl+2 chooses row two", with_tmp({"apple", "apply"}), "app{Ctrl+2}", "apply",
       {"apple", "apply"}, {"apply"}},
      {"a choose key beyond the rows beeps and is swallowed", with_tmp({"apple"}),
       "app{Ctrl+5} ", "app ", {"app", "apple"}, {"app"}, 1},
      {"Ctrl+1 while idle beeps and does not arrive", {}, "{Ctrl+1}x ", "x ", {"x"}, {"x"}, 1},
      {"a Shift tap pastes the word unlearnt", {}, "hel{Shift}", "hel", {}, {}},
      {"Shift held for a capital is no tap", {}, "Hello ", "Hello ", {"Hello"}, {"Hello"}},
      {"a Ctrl tap pastes the partial word and disables", {}, "hel{Ctrl}lo ", "hello ", {}, {}},
      {"choosing with Ctrl+2 is no Ctrl tap", with_tmp({"apple", "apply"}), "app{Ctrl+2}ab ",
       "applyab ", {"ab", "apple", "apply"}, {"apply", "ab"}},
      {"a second Ctrl tap enables again and pastes nothing", {}, "ab{Ctrl}{Ctrl}cd ", "abcd ",
       {"cd"}, {"cd"}},
      {"Backspace edits the held word", {}, "abx{Back}c ", "abc ", {"abc"}, {"abc"}},
      {"Backspace to empty swallows, the next reaches the editor", {}, "ab{Back}{Back}{Back}", "",
       {}, {}},
      {"Tab completes to the current key", with_tmp({"international"}), "int{Tab} ",
       "international ", {"international"}, {"international"}},
      {"Enter after a whole word keeps its line break", with_tmp({"hello", "helloes"}),
       "hello{Enter}world.", "hello\nworld.", {"hello", "helloes", "world"}, {"hello", "world"}},
      {"Down to another row, then Enter chooses it", with_tmp({"hello", "helloes"}),
       "hello{Down}{Enter}", "helloes", {"hello", "helloes"}, {"helloes"}},
      {"Tab after a keyword typed in full follows it", keyword, "brb{Tab}", "brb\t", {}, {}},
      {"Tab after a word typed in full follows it", with_tmp({"hello"}), "hello{Tab}x ",
       "hello\tx ", {"hello", "x"}, {"x"}},
      {"an arrow gives the held letters out first, unlearnt", {}, "ab{Left}{Esc}{Home}c ",
       "c ab", {"c"}, {"c"}},
  };
  for (const auto& s : cases) run(s);
}

// Only a whole word is learnt: one that a separator ended (or an Enter
// without candidates). Letters that touch a character of neither class
// (an accented letter outside the word characters) are a piece of a longer
// word, and a word given up to a shortcut, Escape, an arrow, a click or
// another window did not end. The text arrives as typed either way. Each
// case runs also after the application pushed its settings again (as a
// Ctrl tap or the options' OK makes it), which must not change the classes.
TEST(TypingScenarios, OnlyWholeWordsEndedBySeparatorsAreLearnt) {
  struct Case {
    const char* name;
    const char* keys;
    const char* arrived;
    Words learnt;  // the temporary dictionary's keys, and the recent list
  } cases[] = {
      {"letters after an accented letter's key", "na\xEFve ", "na\xEFve ", {}},
      {"letters after an accented letter sent without a key", "M\xFCller ", "M\xFCller ", {}},
      {"letters before an accented letter", "caf\xE9 ", "caf\xE9 ", {}},
      {"a fragment's capital and more accents", "fa\xE7" "adE, r\xE9sum\xE9. ",
       "fa\xE7" "adE, r\xE9sum\xE9. ", {}},
      {"an accented letter with nothing held", "a \xEFve \xFC" "ber ", "a \xEFve \xFC" "ber ",
       {"a"}},
      {"the accented letter taken back, or the caret moved away from it",
       "\xEF{Back}ve \xEF{Click 0}go ", "go ve \xEF", {"ve", "go"}},
      {"a separator ends the fragment: the next word is whole", "na\xEFve word ",
       "na\xEFve word ", {"word"}},
      {"Enter ends a fragment unlearnt", "na\xEFve{Enter}next ", "na\xEFve\nnext ", {"next"}},
      {"a shortcut gives the word up", "Extr{Ctrl+S}", "Extr", {}},
      {"Escape gives it up", "docu{Esc}", "docu", {}},
      {"an arrow gives it up", "one docu{Left}", "one docu", {"one"}},
      {"a click gives it up", "one docu{Click 0}", "one docu", {"one"}},
      {"another window gives it up", "docu{Away} two ", "docu two ", {"two"}},
      {"whole words around a word given up are learnt", "one docu{Esc} two ", "one docu two ",
       {"one", "two"}},
  };
  enum Way { state_before_key, state_after_key, remote_thread };
  for (Way way : {state_before_key, state_after_key, remote_thread})
  for (bool pushed_again : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " (way " + std::to_string(way) + ")" +
                   (pushed_again ? " (settings pushed again)" : ""));
      WorldOptions o;
      o.remote = way == remote_thread;
      SimWorld w(o);
      w.desktop.state_lags_keystroke = way != state_after_key;
      ASSERT_TRUE(w.start());
      if (pushed_again) config_init_all(w.shared, &w.config);
      run_keys(w.desktop, c.keys);
      EXPECT_EQ(c.arrived, w.desktop.editor_text);
      Words learnt = c.learnt;
      std::sort(learnt.begin(), learnt.end());
      EXPECT_EQ(learnt, SimWorld::dict_keys(w.tmp_db_path()));
      EXPECT_EQ(c.learnt, w.process().learning.recent->words);
      w.finish();  // a word still to learn is learnt as the library lets go
      EXPECT_EQ(learnt, SimWorld::dict_keys(w.tmp_db_path()));
    }
  }
}

// The text that ends a word goes out before the word is learnt, which moves
// the bytes after its place in the dictionary: the next keystroke, usually
// the separator's own release, learns it first. A word still to learn when
// the process ends is learnt as the library lets go.
TEST(TypingScenarios, AWordIsLearntAfterItsTextHasGoneOut) {
  SimWorld w{WorldOptions{}};
  ASSERT_TRUE(w.start());
  w.desktop.type("word");
  w.desktop.press(vk::kSpace);
  EXPECT_EQ("word ", w.desktop.editor_text);
  EXPECT_EQ(Words{}, SimWorld::dict_keys(w.tmp_db_path()));
  w.desktop.release(vk::kSpace);
  EXPECT_EQ(Words{"word"}, SimWorld::dict_keys(w.tmp_db_path()));
  EXPECT_EQ(Words{"word"}, w.process().learning.recent->words);

  // Two words ended, the first one's release lost: learnt in their order.
  w.desktop.type("wort");
  w.desktop.press(vk::kSpace);
  w.desktop.type("work");
  w.desktop.press(vk::kReturn);
  EXPECT_EQ((Words{"word", "wort"}), SimWorld::dict_keys(w.tmp_db_path()));
  EXPECT_EQ((Words{"word", "wort"}), w.process().learning.recent->words);
  w.finish();
  EXPECT_EQ("word wort work\n", w.desktop.editor_text);
  EXPECT_EQ((Words{"word", "work", "wort"}), SimWorld::dict_keys(w.tmp_db_path()));
}

// Another program keeps the clipboard open: a paste would insert what it
// held before, so nothing is pasted and the text reaches the editor as
// typed characters, in its place.
TEST(TypingScenarios, ABusyClipboardNeitherLosesTheWordNorPastesOldText) {
  for (bool lags : {true, false}) {
    SCOPED_TRACE(lags ? "state before the key" : "state after the key");
    SimWorld w(with_tmp({"apple", "apply"}));
    w.desktop.state_lags_keystroke = lags;
    ASSERT_TRUE(w.start());
    w.desktop.set_clipboard("what the user copied");
    w.desktop.clipboard_busy = true;
    run_keys(w.desktop, "abc app{Ctrl+2}, x{Enter}");
    EXPECT_EQ("abc apply, x\n", w.desktop.editor_text);
    EXPECT_EQ("abc applyx", w.desktop.typed_chars);  // ", " was never held
    EXPECT_EQ("what the user copied", w.desktop.clipboard_text());
    EXPECT_EQ(0, std::count(w.desktop.trace.begin(), w.desktop.trace.end(), std::string("paste")))
        << "the application pasted";
    EXPECT_EQ((Words{"abc", "apple", "apply", "x"}), SimWorld::dict_keys(w.tmp_db_path()));
    EXPECT_EQ(0, w.desktop.beeps);
    // Nowhere to type either: nothing false arrives, and the user hears it.
    w.desktop.no_focus = true;
    run_keys(w.desktop, "de ");
    EXPECT_EQ("abc apply, x\n", w.desktop.editor_text);
    EXPECT_EQ(1, w.desktop.beeps);
  }
}

// The application hangs in the middle of a word: the first message that
// goes unanswered costs one wait, then keys pass straight on, the letters
// held until then arriving first; once it answers, completion goes on and
// the popups of the word given up are hidden.
TEST(TypingScenarios, AHungApplicationFreezesNoTyping) {
  for (bool lags : {true, false}) {
    SCOPED_TRACE(lags ? "state before the key" : "state after the key");
    SimWorld w(with_tmp({"apple"}));
    w.desktop.state_lags_keystroke = lags;
    ASSERT_TRUE(w.start());
    run_keys(w.desktop, "hel");
    w.desktop.app_hung = true;
    run_keys(w.desktop, "lo wo ");
    EXPECT_EQ(1, w.desktop.timed_out_messages);
    EXPECT_EQ("hello wo ", w.desktop.editor_text);
    w.desktop.app_hung = false;
    w.desktop.messages.clear();
    run_keys(w.desktop, "app{Enter}");
    EXPECT_EQ("hello wo apple", w.desktop.editor_text);
    ASSERT_FALSE(w.desktop.messages.empty());
    EXPECT_EQ(static_cast<uint32_t>(WM_COMP_HIDE), w.desktop.messages[0].msg)
        << "the popups left from the word given up are hidden first";
    EXPECT_EQ((Words{"apple"}), SimWorld::dict_keys(w.tmp_db_path()))
        << "words typed past a silent application are not learnt";
  }
}

// The same behind a paste still on its way: the letters held and the
// characters let through after them join that paste, in order.
TEST(TypingScenarios, AHungApplicationBehindAPasteKeepsTheOrder) {
  SimWorld w(with_tmp({"apple"}));
  ASSERT_TRUE(w.start());
  w.desktop.type_ahead = true;
  run_keys(w.desktop, "one hel");
  w.desktop.app_hung = true;
  run_keys(w.desktop, "lo wo ");
  w.desktop.pump();
  EXPECT_EQ("one hello wo ", w.desktop.editor_text);
}

// The popups cannot be shown in the middle of a word: the letters held go
// out ahead of the key, so nothing arrives out of order, and a Backspace
// takes away the held letter, not the character before the word. The same
// with the first word's paste still on its way.
TEST(TypingScenarios, PopupsFailingMidWordKeepTheText) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
    const char* arrived;
  } cases[] = {
      {"a letter", "x ab", "c d ", "x abc d "},
      {"a Backspace", "x abc", "{Back}e ", "x abe "},
      {"a Tab completion", "x int", "{Tab}s ", "x internationals "},
  };
  for (bool ahead : {false, true})
    for (const auto& b : sim::kRefreshFailures)
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + b.name + (ahead ? ", typed ahead" : ""));
        SimWorld w(with_tmp({"international"}));
        ASSERT_TRUE(w.start());
        w.desktop.type_ahead = ahead;
        run_keys(w.desktop, c.before);
        b.apply(w.desktop);
        run_keys(w.desktop, c.after);
        w.desktop.pump();
        EXPECT_EQ(c.arrived, w.desktop.editor_text);
        EXPECT_TRUE(w.process().composition.empty());
        EXPECT_FALSE(w.desktop.runaway);
      }
}

// Hours of typing in one process: words learnt, chosen, deleted by
// Backspace, pages turned. The heap the library holds between words stays
// flat once the recent list is full (LeakSanitizer checks the rest at
// exit). Only a sanitized build can count the heap.
TEST(TypingScenarios, ALongSessionKeepsTheHeapFlat) {
#if defined(__SANITIZE_ADDRESS__)
  std::mt19937 rng(20261218);
  WorldOptions o;
  o.min_word_len = 3;
  sim::Records dict;
  for (int i = 0; i < 3000; ++i) {
    std::string w;
    for (int n = 3 + static_cast<int>(rng() % 6); n > 0; --n) w += static_cast<char>('a' + rng() % 12);
    dict.emplace_back(w, w);
  }
  std::sort(dict.begin(), dict.end());
  dict.erase(std::unique(dict.begin(), dict.end()), dict.end());
  o.db_list = {dict};
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  const char* moves[] = {"{Ctrl+1}", "{Ctrl+3}", "{PgDn}", "{Down}", "{Back}", "{Tab}", "{Enter}"};
  size_t after_warm_up = 0;
  for (int round = 0; round < 12; ++round) {
    for (int word = 0; word < 150; ++word) {
      std::string keys;
      for (int n = 2 + static_cast<int>(rng() % 5); n > 0; --n) keys += static_cast<char>('a' + rng() % 12);
      if (rng() % 3 == 0) keys += moves[rng() % (sizeof moves / sizeof moves[0])];
      keys += rng() % 4 ? " " : ", ";
      run_keys(w.desktop, keys);
    }
    // The simulation's own records, kept for other tests, are let go.
    w.desktop.clear_logs();
    w.desktop.editor_text.clear();
    w.app.clear_log();
    const size_t held = __sanitizer_get_current_allocated_bytes();
    if (round == 3) after_warm_up = held;
    if (round > 3) {
      EXPECT_LE(held, after_warm_up + 16 * 1024) << "round " << round;
    }
  }
  EXPECT_FALSE(w.desktop.runaway);
#else
  GTEST_SKIP() << "the heap is counted in the sanitized build";
#endif
}

// A fast typist: every paste's keys wait behind the words typed after it.
// Each paste must still insert its own word, in order, none twice; one
// whose clipboard is taken meanwhile arrives typed, in its place; and what
// is typed while the clipboard is taken, so that it cannot join the paste
// on its way, follows that paste as one of its own, never ahead of it.
TEST(TypingScenarios, PastesBehindTypedAheadWordsInsertTheirOwnText) {
  const struct {
    const char* name;
    const char* typed;
    const char* typed_while_taken;
    bool taken_at_the_pastes;
    const char* arrived;
  } cases[] = {
      {"clipboard free", "one two, three app{Ctrl+1}four ", "", false,
       "one two, three applefour "},
      {"clipboard taken before the pastes", "one two, three app{Ctrl+1}four ", "", true,
       "one two, three applefour "},
      {"taken while typing, free again at the pastes", "app{Ctrl+1}", ", x ", false, "apple, x "},
      {"taken while typing and at the pastes", "app{Ctrl+1}", ", x ", true, "apple, x "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWorld w(with_tmp({"apple"}));
    ASSERT_TRUE(w.start());
    w.desktop.type_ahead = true;
    run_keys(w.desktop, c.typed);
    w.desktop.clipboard_busy = true;
    run_keys(w.desktop, c.typed_while_taken);
    EXPECT_EQ("", w.desktop.editor_text);
    w.desktop.clipboard_busy = c.taken_at_the_pastes;
    w.desktop.pump();
    EXPECT_EQ(c.arrived, w.desktop.editor_text);
  }
}

// A click moves the caret: the held letters, and whatever is still on its
// way (the click comes ahead of keys sent after it was queued), go in
// first where they were typed; the keys that were to carry them do nothing.
TEST(TypingScenarios, AClickTakesEffectAfterWhatWasTypedBeforeIt) {
  const struct {
    const char* name;
    bool typed_ahead;
    const char* keys;
    const char* arrived;
  } cases[] = {
      {"a held word stays where it was typed", false, "First line here.\nline{Click 4}X ",
       "FirsX t line here.\nline"},
      {"a word on its way", true, "ab {Click 0}c ", "c ab "},
      {"a word and an Enter on their way", true, "ab{Enter}{Click 0}c ", "c ab\n"},
      {"a chosen word on its way and one held", true, "app{Ctrl+2} x{Click 0}c ", "c apply x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWorld w(with_tmp({"apple", "apply"}));
    ASSERT_TRUE(w.start());
    w.desktop.type_ahead = c.typed_ahead;
    w.desktop.user_copies("mine");
    run_keys(w.desktop, c.keys);
    w.desktop.pump();
    EXPECT_EQ(c.arrived, w.desktop.editor_text);
    EXPECT_EQ("mine", w.desktop.clipboard_text());
    EXPECT_FALSE(w.desktop.is_down(vk::kShift));
    EXPECT_EQ(0, w.desktop.saved_clipboards_held());
  }
}

// A program that reads the clipboard a while after the paste key: each
// paste still gets its own word, in order, and the user's clipboard comes
// back only after the words were read.
TEST(TypingScenarios, AProgramThatPastesLateGetsEachWord) {
  for (bool typed_ahead : {false, true}) {
    SCOPED_TRACE(typed_ahead ? "typed ahead" : "key by key");
    SimWorld w(with_tmp({"apple", "apply"}));
    ASSERT_TRUE(w.start());
    w.desktop.late_reader = true;
    w.desktop.type_ahead = typed_ahead;
    w.desktop.user_copies("mine");
    run_keys(w.desktop, "hello app{Ctrl+2}, there ");
    w.desktop.pump();
    EXPECT_EQ("hello apply, there ", w.desktop.editor_text);
    EXPECT_EQ("mine", w.desktop.clipboard_text());
    EXPECT_EQ(0, w.desktop.saved_clipboards_held());
  }
}

// The user pastes right after a word went out as a paste, before the
// application's give-back time is up: the paste is the user's clipboard,
// whether the key went straight on or waited behind the word.
TEST(TypingScenarios, TheUsersOwnPasteRightAfterAWordPastesTheUsersClipboard) {
  const struct {
    const char* keys;
    const char* arrived;
  } cases[] = {
      {"hello {Ctrl+V}", "hello mine"},
      {"hello{Ctrl+V}", "hellomine"},
      {"app{Ctrl+2}{Shift+Ins}", "applymine"},
      {"hello {Ctrl+Shift+V} there {Shift+Ins}", "hello mine there mine"},
  };
  for (const auto& c : cases) {
    for (bool typed_ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.keys) + (typed_ahead ? ", typed ahead" : ", key by key"));
      SimWorld w(with_tmp({"apple", "apply"}));
      ASSERT_TRUE(w.start());
      w.desktop.type_ahead = typed_ahead;
      w.desktop.timers_wait = true;
      w.desktop.user_copies("mine");
      run_keys(w.desktop, c.keys);
      w.desktop.pump();
      EXPECT_EQ(c.arrived, w.desktop.editor_text);
      EXPECT_EQ("mine", w.desktop.clipboard_text());
      EXPECT_EQ(0, w.desktop.saved_clipboards_held());
    }
  }
}

// The popups of a word that goes out as a paste may stay until the paste's
// text has been handed over; any other end of the popups hides them at once.
TEST(TypingScenarios, HidesWaitForAPasteOnlyWhenOneFollows) {
  const struct {
    const char* ending;  // after "app"
    bool remote;
    uintptr_t wparam;
  } cases[] = {
      {" ", false, kHideAfterPaste},
      {"{Ctrl+2}", false, kHideAfterPaste},
      {"{Left}", false, kHideAfterPaste},  // the letters go out before the arrow
      {"{Back}{Back}{Back}", false, 0},
      {" ", true, 0},  // typed straight into the program
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.ending) + (c.remote ? ", a 64-bit program" : ""));
    WorldOptions o = with_tmp({"apple", "apply"});
    o.remote = c.remote;
    SimWorld w(o);
    ASSERT_TRUE(w.start());
    run_keys(w.desktop, "app");
    w.desktop.messages.clear();
    run_keys(w.desktop, c.ending);
    int hides = 0;
    for (const auto& m : w.desktop.messages) {
      if (m.msg != WM_COMP_HIDE && m.msg != WM_CAND_HIDE && m.msg != WM_CANDTIP_HIDE) continue;
      ++hides;
      EXPECT_EQ(c.wparam, m.wparam) << m.msg;
    }
    EXPECT_EQ(2, hides) << "the composition and the candidates (plain words have no tips)";
  }
}

// A 64-bit program's keys come to the hook in the installing thread: its
// keyboard state is followed from the keys held, and text goes in as
// characters sent before the key takes effect, never through the clipboard.
TEST(TypingScenarios, AProgramWhoseKeysComeToTheInstallingThread) {
  WorldOptions o = with_tmp({"apple", "apply"});
  o.remote = true;
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  w.desktop.user_copies("mine");
  run_keys(w.desktop, "app{Ctrl+2} Hello there, wor{Click 0}X {End}ld. ");
  EXPECT_EQ("X apply Hello there, world. ", w.desktop.editor_text);
  EXPECT_EQ((Words{"Hello", "X", "apple", "apply", "ld", "there"}), SimWorld::dict_keys(w.tmp_db_path()));
  EXPECT_EQ("mine", w.desktop.clipboard_text());
  EXPECT_EQ(0, w.desktop.clipboard_sets);
  EXPECT_TRUE(w.desktop.sent_keys.empty());
}

// Far more words typed ahead than pastes are let wait: the later words
// join the last paste, still in order.
TEST(TypingScenarios, ATypistFarAheadStillGetsEveryWordInOrder) {
  SimWorld w(with_tmp({}));
  ASSERT_TRUE(w.start());
  w.desktop.type_ahead = true;
  std::string text;
  for (int i = 0; text.size() < 1500; ++i) text += "w" + std::string(1 + i % 5, char('a' + i % 26)) + " ";
  run_keys(w.desktop, text);
  w.desktop.pump();
  EXPECT_EQ(text, w.desktop.editor_text);
  EXPECT_FALSE(w.desktop.runaway);
}

TEST(TypingScenarios, ChoosingByFunctionKeys) {
  WorldOptions o = with_tmp({"apple", "apply"});
  o.choose_by_function_keys = 1;
  run({"F2 chooses row two", o, "app{F2}", "apply", {"apple", "apply"}, {"apply"}});
  run({"Ctrl+2 is then the application's: the held letters go out first", o, "app{Ctrl+2} ",
       "app ", {"apple", "apply"}, {}});
  run({"F1 while idle beeps", o, "{F1}", "", {"apple", "apply"}, {}, 1});
}

TEST(TypingScenarios, ChosenValueReplacesTheTypedWord) {
  WorldOptions o;
  o.db_list = {{{"addr", "221B Baker Street"}, {"adieu", "adieu"}}};
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "ad");
  EXPECT_EQ("", w.desktop.editor_text) << "nothing arrives while composing";
  ASSERT_EQ(2u, w.app.state.cand.rows.size());
  EXPECT_EQ("1:addr", w.app.state.cand.rows[0]);
  EXPECT_TRUE(w.app.state.tips[0].visible);
  EXPECT_EQ("221B Baker Street", w.app.state.tips[0].text);
  EXPECT_FALSE(w.app.state.tips[1].visible) << "a value equal to its key has no tip";
  run_keys(w.desktop, "{Ctrl+1}");
  EXPECT_EQ("221B Baker Street", w.desktop.editor_text);
  EXPECT_EQ((Words{"addr"}), w.process().learning.recent->words) << "the key is remembered, not the value";
  EXPECT_FALSE(w.app.state.comp.visible);
  EXPECT_FALSE(w.app.state.cand.visible);
}

// Twenty candidates: w00 .. w19.
WorldOptions twenty() {
  WorldOptions o;
  for (int i = 0; i < 20; ++i) o.tmp_words.push_back((i < 10 ? "w0" : "w1") + std::to_string(i % 10));
  return o;
}

TEST(TypingScenarios, PagingAndSteppingWithTheirBeeps) {
  SimWorld w(twenty());
  ASSERT_TRUE(w.start());
  const CandidateList& list = w.process().candidates;
  struct Step {
    const char* keys;
    uint32_t index;
    int beeps;
    const char* title;
    const char* first_row;
  } steps[] = {
      {"w", 0, 0, " *Ctrl+1...9* 1/20", "1:w00"},
      {"{Down}{Down}{Down}", 3, 0, " *Ctrl+1...9* 4/20", "1:w00"},
      {"{PgDn}", 12, 0, " *Ctrl+1...9* 13/20", "1:w09"},
      {"{Ctrl+K}", 18, 0, " *Ctrl+1...9* 19/20", "1:w18"},
      {"{PgDn}", 18, 1, " *Ctrl+1...9* 19/20", "1:w18"},
      {"{Down}{Down}", 19, 2, " *Ctrl+1...9* 20/20", "1:w18"},
      {"{Ctrl+J}{PgUp}", 1, 2, " *Ctrl+1...9* 2/20", "1:w00"},
      {"{Up}{Ctrl+N}", 0, 3, " *Ctrl+1...9* 1/20", "1:w00"},
      {"{PgUp}", 0, 4, " *Ctrl+1...9* 1/20", "1:w00"},
      {"{Ctrl+M}{Ctrl+M}", 2, 4, " *Ctrl+1...9* 3/20", "1:w00"},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.keys);
    run_keys(w.desktop, s.keys);
    EXPECT_EQ(s.index, list.current_index);
    EXPECT_EQ(s.beeps, w.desktop.beeps);
    EXPECT_EQ(s.title, w.app.state.cand.title);
    ASSERT_FALSE(w.app.state.cand.rows.empty());
    EXPECT_EQ(s.first_row, w.app.state.cand.rows[0]);
    EXPECT_EQ(static_cast<int32_t>(s.index % 9), w.app.state.cand.selected);
  }
  run_keys(w.desktop, "{Ctrl+3}");
  EXPECT_EQ("w02", w.desktop.editor_text) << "the row counts from the current page";
}

TEST(TypingScenarios, DisplayMessagesInOrder) {
  // Without the savings every refresh and hide sends the whole protocol and
  // no buffer outlives its message; with them a process that showed the
  // popups last sends only what changes and keeps its buffers until it
  // leaves. What the popups show is the same either way.
  struct Case {
    bool savings;
    Words letter_x, back_then_a, space;
    int names_after_word;
  };
  const Case cases[] = {
      {false, {"COMP_PAINT", "CAND_HIDE", "CANDTIP_HIDE"},
       {"COMP_HIDE", "CAND_HIDE", "CANDTIP_HIDE", "COMP_PAINT", "CANDTIP_HIDE", "CAND_INDEX",
        "CAND_PAINT", "CANDTIP_PAINT"},
       {"COMP_HIDE", "CAND_HIDE", "CANDTIP_HIDE"}, 0},
      {true, {"COMP_PAINT", "CAND_HIDE", "CANDTIP_HIDE"},
       {"COMP_HIDE", "COMP_PAINT", "CAND_INDEX", "CAND_PAINT"},
       {"COMP_HIDE", "CAND_HIDE"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.savings ? "with the savings" : "without the savings");
    SimWorld w(with_tmp({"abc", "abd"}));
    ASSERT_TRUE(w.start());
    w.process().popups.savings = c.savings;
    run_keys(w.desktop, "x");
    EXPECT_EQ(c.letter_x, w.app.log);
    w.app.clear_log();
    run_keys(w.desktop, "{Back}a");
    EXPECT_EQ(c.back_then_a, w.app.log);
    EXPECT_EQ("a", w.app.state.comp.typed);
    EXPECT_EQ("bc", w.app.state.comp.rest);
    EXPECT_EQ((Words{"1:abc", "2:abd"}), w.app.state.cand.rows);
    w.app.clear_log();
    run_keys(w.desktop, " ");
    EXPECT_EQ(c.space, w.app.log);
    EXPECT_EQ(c.names_after_word, w.desktop.shared_names());
    w.finish();
    EXPECT_EQ(0, w.desktop.shared_names()) << "no exchange buffer outlives the library";
  }
}

TEST(TypingScenarios, ModifierTapsSendTheirCommands) {
  SimWorld w;
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "{Alt}");
  EXPECT_EQ(1, w.shared.config.case_sensitive);
  EXPECT_EQ((Words{"ID_CASE_SENSITIVE"}), w.app.log);
  EXPECT_NE(0, w.desktop.key_events.back().result) << "the Alt release is swallowed";
  run_keys(w.desktop, "{Ctrl}");
  EXPECT_EQ(0, w.shared.config.ime_enabled);
  w.app.clear_log();
  run_keys(w.desktop, "{Alt}ab ");
  EXPECT_EQ((Words{}), w.app.log) << "while disabled the Alt tap passes";
  EXPECT_EQ(1, w.shared.config.case_sensitive);
  EXPECT_EQ("ab ", w.desktop.editor_text);
  run_keys(w.desktop, "{Ctrl+C}");
  EXPECT_EQ(0, w.shared.config.ime_enabled) << "Ctrl+C is a combination, not a tap";
  run_keys(w.desktop, "{Ctrl}");
  EXPECT_EQ(1, w.shared.config.ime_enabled);
}

// While the application rests completion (a dialog of its own is open),
// keys pass and the setting stays what the user made it: a Ctrl tap then
// still switches it, and that is what holds once the rest ends.
TEST(TypingScenarios, RestingCompletionLeavesTheSettingAlone) {
  SimWorld w(with_tmp({"apple"}));
  ASSERT_TRUE(w.start());
  set_suspended(w.shared, 1);
  run_keys(w.desktop, "ap ");
  EXPECT_EQ("ap ", w.desktop.editor_text);
  EXPECT_FALSE(w.app.state.comp.visible);
  EXPECT_EQ(1, w.shared.config.ime_enabled);
  run_keys(w.desktop, "{Ctrl}");
  EXPECT_EQ(0, w.shared.config.ime_enabled);
  set_suspended(w.shared, 0);
  run_keys(w.desktop, "ap");
  EXPECT_EQ("ap ap", w.desktop.editor_text) << "switched off during the rest, off after it";
  run_keys(w.desktop, "{Ctrl} ap{Enter}");
  EXPECT_EQ("ap ap apple", w.desktop.editor_text);
}

TEST(TypingScenarios, TogglingCaseSensitivityWhileComposingNarrowsByTheNewRule) {
  SimWorld w(with_tmp({"They", "the", "then"}));
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "Th");
  EXPECT_EQ(3u, w.process().candidates.count());
  run_keys(w.desktop, "{Alt}e");
  EXPECT_EQ((Words{"1:They"}), w.app.state.cand.rows);
}

// The user's capitals decide the case of what arrives, whichever way the
// candidate is chosen; the dictionary keeps the forms it had.
TEST(TypingScenarios, TheUsersCapitalsStay) {
  const Words ex{"extra", "extract"};
  WorldOptions fkeys = with_tmp(ex);
  fkeys.choose_by_function_keys = 1;
  WorldOptions keyword;
  keyword.db_list = {{{"brb", "be right back"}}};
  const Scenario cases[] = {
      {"a capital first, Ctrl+2", with_tmp(ex), "Extr{Ctrl+2}", "Extract", ex, {"extract"}},
      {"a capital first, F2", fkeys, "Extr{F2}", "Extract", ex, {"extract"}},
      {"a capital first, Enter", with_tmp(ex), "Extr{Enter}", "Extra", ex, {"extra"}},
      {"a capital first, Tab", with_tmp(ex), "Extr{Down}{Tab} ", "Extract ",
       {"Extract", "extra", "extract"}, {"Extract"}},
      {"all capitals, Ctrl+2", with_tmp(ex), "EXTR{Ctrl+2}", "EXTRACT", ex, {"extract"}},
      {"all capitals, Tab", with_tmp(ex), "EXTR{Tab} ", "EXTRA ", {"EXTRA", "extra", "extract"},
       {"EXTRA"}},
      {"one capital is no shouting", with_tmp({"it"}), "I{Enter}", "It", {"it"}, {"it"}},
      {"a word typed in full arrives as typed, its Enter after it", with_tmp({"Next"}),
       "next{Enter}", "next\n", {"Next"}, {"Next"}},
      {"all capitals in full too", with_tmp({"Next"}), "NEXT{Ctrl+1}", "NEXT", {"Next"}, {"Next"}},
      {"a proper name keeps its capitals", with_tmp({"Next"}), "ne{Enter}", "Next", {"Next"},
       {"Next"}},
      {"inner capitals stay", with_tmp({"eBay"}), "eb{Ctrl+1}", "eBay", {"eBay"}, {"eBay"}},
      {"capitals of the code page", with_tmp({"caf\xE9"}), "CAF{Enter}", "CAF\xC9", {"caf\xE9"},
       {"caf\xE9"}},
      {"a keyword's text takes the first capital", keyword, "Brb{Ctrl+1}", "Be right back", {},
       {"brb"}},
      {"and no more than that", keyword, "BRB{Ctrl+1}", "Be right back", {}, {"brb"}},
      {"a keyword typed small", keyword, "brb{Ctrl+1}", "be right back", {}, {"brb"}},
  };
  for (const auto& s : cases) run(s);
}

// Repeated records are one row: the page count, the rows and the choose
// keys follow the shortened list; once the learnt copy is deleted, the
// listed dictionary's shows.
TEST(TypingScenarios, AWordLearntAndListedIsOneRow) {
  WorldOptions o = with_tmp({"line"});
  o.db_list = {{{"line", "line"}, {"lines", "lines"}}};
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "lin");
  EXPECT_EQ((Words{"1:line", "2:lines"}), w.app.state.cand.rows);
  EXPECT_EQ(" *Ctrl+1...9* 1/2", w.app.state.cand.title);
  run_keys(w.desktop, "{Ctrl+D}");
  EXPECT_EQ((Words{}), SimWorld::dict_keys(w.tmp_db_path()));
  EXPECT_EQ((Words{"1:line", "2:lines"}), w.app.state.cand.rows) << "the listed copy shows";
  run_keys(w.desktop, "{Ctrl+3}{Ctrl+2}");
  EXPECT_EQ("lines", w.desktop.editor_text);
  EXPECT_EQ(1, w.desktop.beeps) << "there is no third row";
}

// An Alt tap switches the search rule and the list follows at once, both ways.
TEST(TypingScenarios, AnAltTapGathersTheListAgainAtOnce) {
  SimWorld w(with_tmp({"They", "the", "then"}));
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "Th");
  EXPECT_EQ((Words{"1:They", "2:the", "3:then"}), w.app.state.cand.rows);
  run_keys(w.desktop, "{Alt}");
  EXPECT_EQ((Words{"1:They"}), w.app.state.cand.rows);
  EXPECT_EQ(" *Ctrl+1...9* 1/1", w.app.state.cand.title);
  run_keys(w.desktop, "{Alt}");
  EXPECT_EQ((Words{"1:They", "2:the", "3:then"}), w.app.state.cand.rows);
  run_keys(w.desktop, "{Ctrl+3}");
  EXPECT_EQ("Then", w.desktop.editor_text);
}

TEST(TypingScenarios, DeletingCandidates) {
  WorldOptions o = with_tmp({"apple", "apply"});
  o.db_list = {{{"apricot", "apricot"}}};
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "ap{Ctrl+D}");
  EXPECT_EQ((Words{"apply"}), SimWorld::dict_keys(w.tmp_db_path()));
  EXPECT_EQ((Words{"1:apply", "2:apricot"}), w.app.state.cand.rows);
  EXPECT_EQ(0, w.desktop.beeps);
  run_keys(w.desktop, "{Down}{Ctrl+D}");
  EXPECT_EQ(1, w.desktop.beeps) << "a listed dictionary's word cannot be deleted";
  EXPECT_EQ((Words{"apply"}), SimWorld::dict_keys(w.tmp_db_path()));
  EXPECT_EQ((Words{"1:apply", "2:apricot"}), w.app.state.cand.rows);
  EXPECT_EQ(1, w.app.state.cand.selected) << "the row it was on stays highlighted";
  run_keys(w.desktop, "{Ctrl+1}");
  EXPECT_EQ("apply", w.desktop.editor_text);
}

// Keys Wordlark acts on stop there: Ctrl+I is no Tab in the editor, and
// Ctrl+D deletes a learnt word without reaching the application.
TEST(TypingScenarios, WordlarksOwnShortcutsStopThere) {
  SimWorld w(with_tmp({"apple"}));
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "{Ctrl+I}{Ctrl+0}ap{Ctrl+D}{Back}{Back}");
  EXPECT_EQ(1, w.app.import_words);
  EXPECT_EQ(1, w.app.import_paragraphs);
  EXPECT_EQ((Words{}), SimWorld::dict_keys(w.tmp_db_path()));
  for (const auto& e : w.desktop.key_events) {
    if (e.vk == 'I' || e.vk == '0' || e.vk == 'D') {
      EXPECT_NE(0, e.result) << "key " << e.vk;
    }
  }
  EXPECT_EQ("", w.desktop.editor_text);
}

TEST(TypingScenarios, ConsolesPasswordFieldsAndExcludedProgramsAreNeverTouched) {
  for (const char* where : {"password field", "console window", "excluded program"}) {
    SCOPED_TRACE(where);
    SimWorld w;
    ASSERT_TRUE(w.start());
    const std::string what = where;
    if (what == "password field") {
      w.desktop.password_focus = true;
    } else if (what == "console window") {
      w.desktop.foreground = std::string("ConsoleWindowClass");
    } else {
      std::snprintf(w.shared.excluded_programs, sizeof w.shared.excluded_programs, "%s",
                    "vault.exe; KeePass.exe");
      w.desktop.foreground_program_name = "C:\\Program Files\\KeePass\\KEEPASS.EXE";
    }
    run_keys(w.desktop, "secret word{Enter}{Ctrl+1}{Ctrl}{Alt}");
    EXPECT_EQ("secret word\n", w.desktop.editor_text);
    EXPECT_EQ((Words{}), w.app.log) << "no popup, no command";
    EXPECT_EQ(0, w.desktop.clipboard_sets);
    EXPECT_EQ(0, w.desktop.beeps);
    EXPECT_EQ(1, w.shared.config.ime_enabled);
    w.finish();
    EXPECT_EQ((Words{}), SimWorld::dict_keys(w.tmp_db_path()));
    EXPECT_EQ((Words{}), *w.recent_file_words());
  }
}

TEST(TypingScenarios, TheCompositionWaitsWhileAConsoleIsInFront) {
  SimWorld w;
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "wor");
  w.desktop.foreground = std::string("ConsoleWindowClass");
  run_keys(w.desktop, "ls ");
  w.desktop.foreground = std::string("Notepad");
  run_keys(w.desktop, "d ");
  EXPECT_EQ("ls word ", w.desktop.editor_text);
}

TEST(TypingScenarios, RecentWordsOrderCandidatesAndSurviveInTheirFile) {
  WorldOptions o = with_tmp({"ape", "apple", "apply"});
  o.recent_words = Words{"zebra", "apple"};
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "ap");
  EXPECT_EQ((Words{"1:apple", "2:ape", "3:apply"}), w.app.state.cand.rows);
  run_keys(w.desktop, "{Ctrl+3}");
  run_keys(w.desktop, "ap");
  EXPECT_EQ((Words{"1:apply", "2:apple", "3:ape"}), w.app.state.cand.rows);
  run_keys(w.desktop, "{Esc}{Shift}");
  w.finish();
  EXPECT_EQ((Words{"zebra", "apple", "apply"}), *w.recent_file_words());
}

TEST(TypingScenarios, WithoutATemporaryDictionary) {
  WorldOptions empty_setting;
  empty_setting.tmp_db = sim::TmpDbSetup::empty_setting;
  SimWorld w(empty_setting);
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "abc ");
  EXPECT_EQ("abc ", w.desktop.editor_text) << "still held back and committed";
  EXPECT_EQ(3, std::count(w.app.log.begin(), w.app.log.end(), std::string("COMP_PAINT")));
  EXPECT_EQ(nullptr, w.process().learning.recent);
  EXPECT_EQ(0, std::count(w.app.log.begin(), w.app.log.end(), std::string("LEARN_FAILED")))
      << "no dictionary was asked for";

  WorldOptions missing;
  missing.tmp_db = sim::TmpDbSetup::missing_file;
  SimWorld m(missing);
  EXPECT_FALSE(m.start()) << "the library does not stay in the process";
}

TEST(TypingScenarios, DisplayCutsLongKeysAndValues) {
  WorldOptions o;
  o.max_candstr_len = 5;
  o.db_list = {{{"inter", "inter"}, {"international", "international relations"}}};
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "inte");
  EXPECT_EQ((Words{"1:inter", "2:inter..."}), w.app.state.cand.rows);
  EXPECT_FALSE(w.app.state.tips[0].visible);
  EXPECT_EQ("inter...", w.app.state.tips[1].text);
}

// A keyword's text of several lines shows its breaks as marks, not as the
// boxes of characters the font cannot draw; the text chosen keeps them.
TEST(TypingScenarios, LineBreaksInATipShowAsMarks) {
  WorldOptions o;
  o.db_list = {{{"home", "Home\r\n12 Long Lane\nLeeds\tUK\r"}}};
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "hom");
  EXPECT_TRUE(w.app.state.tips[0].visible);
  EXPECT_EQ("Home\xB6" "12 Long Lane\xB6Leeds UK\xB6", w.app.state.tips[0].text);
  run_keys(w.desktop, "{Ctrl+1}");
  EXPECT_EQ("Home\r\n12 Long Lane\nLeeds\tUK\r", w.desktop.editor_text);
}

// The classes do not depend on whether a program loaded the library after
// the application last pushed its settings: each push applies the default
// classes on top of the setting, as loading does.
TEST(TypingScenarios, WordElementsGetTheDefaultClassesAtEveryPush) {
  WorldOptions o;
  o.word_elements = "$1234567890";
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  EXPECT_EQ(1, chartype_is_word(w.shared, 'a'));
  EXPECT_EQ(1, chartype_is_word(w.shared, '$'));
  for (int c : {0x1B, 0xE9}) {
    EXPECT_EQ(0, chartype_is_word(w.shared, c)) << c;
    EXPECT_EQ(0, chartype_is_noword(w.shared, c)) << c;
  }
  const std::vector<int32_t> loaded(std::begin(w.shared.word_class_table),
                                    std::end(w.shared.word_class_table));
  run_keys(w.desktop, "{Ctrl}{Ctrl}");  // the application pushes the setting again
  EXPECT_EQ(loaded, std::vector<int32_t>(std::begin(w.shared.word_class_table),
                                         std::end(w.shared.word_class_table)));
  run_keys(w.desktop, "$5a{Esc} $5ab ");
  EXPECT_EQ("$5a $5ab ", w.desktop.editor_text);
  EXPECT_EQ((Words{"$5ab"}), SimWorld::dict_keys(w.tmp_db_path()));
}

int letters(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Edits the dictionary file as another process does, through a view of its own.
template <typename Edit>
void edit_as_another_process(const std::string& path, Edit edit) {
  MappedDict other;
  ASSERT_TRUE(other.open_read(path.c_str()));
  edit(other.get());
}

// The application imports words into the temporary dictionary while the
// library is loaded in a program: that program offers them at once, and
// goes on learning and deleting in the file as it now stands.
TEST(TypingScenarios, WordsAddedByAnotherProcessAreOfferedAndLearningGoesOn) {
  SimWorld w(with_tmp({"apple", "banana"}));
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "apple ");
  ASSERT_NO_FATAL_FAILURE(edit_as_another_process(w.tmp_db_path(), [](DictFile* other) {
    char text[] = "zorblax quintar aardvark";
    ASSERT_EQ(3u, dict_insert_words(other, text, sizeof text, letters));
  }));
  run_keys(w.desktop, "zorb{Enter}");
  EXPECT_EQ("apple zorblax", w.desktop.editor_text) << "the imported word completes";
  run_keys(w.desktop, " yakked ");
  EXPECT_EQ((Words{"aardvark", "apple", "banana", "quintar", "yakked", "zorblax"}),
            SimWorld::dict_keys(w.tmp_db_path()));
  ASSERT_NO_FATAL_FAILURE(edit_as_another_process(w.tmp_db_path(), [](DictFile* other) {
    ASSERT_TRUE(dict_insert(other, "aaa", "aaa").inserted());
  }));
  run_keys(w.desktop, "qui");
  // Moved under this process's view since it gathered: still the right word goes.
  ASSERT_NO_FATAL_FAILURE(edit_as_another_process(w.tmp_db_path(), [](DictFile* other) {
    ASSERT_TRUE(dict_insert(other, "aab", "aab").inserted());
  }));
  ASSERT_EQ((Words{"1:quintar"}), w.app.state.cand.rows);
  run_keys(w.desktop, "{Ctrl+D}");
  EXPECT_EQ(0, w.desktop.beeps);
  EXPECT_EQ((Words{"aaa", "aab", "aardvark", "apple", "banana", "yakked", "zorblax"}),
            SimWorld::dict_keys(w.tmp_db_path()));
}

}  // namespace
}  // namespace wordlark

namespace wordlark {
namespace {

// Another process learns a word while the rows are on the screen: the
// choice is made from the list the user saw. The changed list is shown
// first and the key chooses nothing; the next one chooses from it.
TEST(TypingScenarios, AChoiceIsMadeOnlyFromTheListShown) {
  SimWorld w(with_tmp({"apple", "apply"}));
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "app");
  ASSERT_EQ((Words{"1:apple", "2:apply"}), w.app.state.cand.rows);
  ASSERT_NO_FATAL_FAILURE(edit_as_another_process(w.tmp_db_path(), [](DictFile* other) {
    ASSERT_TRUE(dict_insert(other, "appeal", "appeal").inserted());
  }));
  run_keys(w.desktop, "{Ctrl+2}");
  EXPECT_EQ("", w.desktop.editor_text) << "nothing chosen from a list not seen";
  EXPECT_EQ((Words{"1:appeal", "2:apple", "3:apply"}), w.app.state.cand.rows);
  run_keys(w.desktop, "{Ctrl+2}");
  EXPECT_EQ("apple", w.desktop.editor_text);
}

}  // namespace
}  // namespace wordlark

namespace wordlark {
namespace {

// A damaged temporary dictionary takes no word past its damage: the word
// still arrives, and the application hears of it once, not at every word,
// until a word is learnt again.
TEST(TypingScenarios, AWordThatCannotBeLearntIsToldOnce) {
  WorldOptions damaged;
  damaged.tmp_bytes = test::dict_of({{"b", "b"}, {"c", ""}, {"d", "d"}});
  SimWorld w(damaged);
  ASSERT_TRUE(w.start());
  const auto told = [&] {
    return std::count(w.app.log.begin(), w.app.log.end(), std::string("LEARN_FAILED"));
  };
  run_keys(w.desktop, "zebra yak ");
  EXPECT_EQ("zebra yak ", w.desktop.editor_text);
  EXPECT_EQ(1, told()) << "two words not learnt, told once";
  run_keys(w.desktop, "aa ");
  EXPECT_EQ((Words{"aa", "b", "c"}), SimWorld::dict_keys(w.tmp_db_path()))
      << "a word before the damage is learnt (the walk stops at the damage)";
  run_keys(w.desktop, "zulu ");
  EXPECT_EQ(2, told()) << "learning failed again after it had worked";
  EXPECT_EQ("zebra yak aa zulu ", w.desktop.editor_text);
}

// A dictionary added in the options, or another learning dictionary, is
// in use in a program that was already running, from its next word on; a
// word held meanwhile finishes with what it was typed with.
TEST(TypingScenarios, AChangedDictionaryListReachesARunningProgram) {
  WorldOptions o = with_tmp({"hello"});
  o.min_word_len = 3;
  o.db_list = {{{"ape", "ape"}}};
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "qqz{Ctrl+1} ");
  EXPECT_EQ("qqz ", w.desktop.editor_text);

  const std::string added = w.dir.file("added.db");
  test::write_bytes(added, test::dict_of({{"qqzebra", "qqzebra"}}));
  const std::string learning = w.dir.file("learning2.db");
  test::write_bytes(learning, test::dict_of({}));
  Config c = w.config;
  const std::string list = std::string(c.db_list) + "," + added;
  std::snprintf(c.db_list, sizeof c.db_list, "%s", list.c_str());
  std::snprintf(c.tmp_db, sizeof c.tmp_db, "%s", learning.c_str());
  run_keys(w.desktop, "qq");  // held across the change
  config_init_all(w.shared, &c);
  run_keys(w.desktop, "z{Ctrl+1} qqz{Ctrl+1} words ");
  EXPECT_EQ("qqz qqz qqzebra words ", w.desktop.editor_text);
  // Learnt into the learning dictionary named now, not the one before.
  EXPECT_EQ((Words{"words"}), SimWorld::dict_keys(learning));
  EXPECT_EQ((Words{"hello", "qqz"}), SimWorld::dict_keys(w.tmp_db_path()));
}

}  // namespace
}  // namespace wordlark
