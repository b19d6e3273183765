// The word before the caret on the simulated desktop: which pairs of words
// are counted, how the candidates are ranked by the previous word, and the
// next words offered after a space (shown, chosen, taken away).
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dictdb/mapped_dict.h"
#include "sim/sim_keys.h"
#include "sim/sim_world.h"

namespace wordlark {
namespace {

using sim::Records;
using sim::run_keys;
using sim::SimWorld;
using sim::WorldOptions;
using Counts = std::map<std::string, std::string>;
using Words = std::vector<std::string>;

Counts records_of(const std::string& path) {
  Counts out;
  for (const auto& r : SimWorld::dict_records(path)) out[r.first] = r.second;
  return out;
}

WorldOptions with_pairs(Records pairs = {}) {
  WorldOptions o;
  o.pairs = std::move(pairs);
  o.min_word_len = 3;
  o.tmp_words = {"zany", "zebra", "zoo"};
  o.db_list = {{{"brb", "be right back"}}};
  return o;
}

Words candidate_keys(SimWorld& w) {
  Words out;
  for (const Candidate& c : w.process().candidates.items) out.emplace_back(c.key(), c.key_len);
  return out;
}

// Keys in, the pairs counted out: only a word followed by a single space is
// the previous word, and only a whole word of two letters or more, however
// short the learnt words may be (typed or chosen, not a keyword's text), is
// counted after it.
TEST(NextWords, PairsCountedAtWordEnds) {
  struct Case {
    const char* name;
    const char* keys;
    Counts pairs;
  } cases[] = {
      {"each word after the one before", "red fox ran ", {{"fox ran", "1"}, {"red fox", "1"}}},
      {"counted again", "red fox red fox ", {{"fox red", "1"}, {"red fox", "2"}}},
      {"words shorter than the learnt ones count; a single letter does not follow",
       "a fox of zoo a ", {{"a fox", "1"}, {"fox of", "1"}, {"of zoo", "1"}}},
      {"after a sentence end", "red. fox ", {}},
      {"after a comma", "red, fox ", {}},
      {"after a line end", "red{Enter}fox ", {}},
      {"after two spaces", "red  fox ", {}},
      {"after a shortcut", "red {Ctrl+S}fox ", {}},
      {"after a click", "red {Click 4}fox ", {}},
      {"after another window", "red {Away}fox ", {}},
      {"after the word was given up to an arrow", "red{Left} fox ", {}},
      {"a word ended by punctuation still counts", "red fox.", {{"red fox", "1"}}},
      {"a chosen word, and the word after it", "big ze{Ctrl+1} run ",
       {{"big zebra", "1"}, {"zebra run", "1"}}},
      {"a keyword's text is no word", "well brb{Ctrl+1} then ", {}},
      {"a fragment is neither counted nor followed", "na\xEFve cat dog ", {{"cat dog", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimWorld w(with_pairs());
    ASSERT_TRUE(w.start());
    run_keys(w.desktop, c.keys);
    w.finish();
    EXPECT_EQ(c.pairs, records_of(w.pairs_db_path()));
  }
}

// Past its bound the file keeps the most counted pairs.
TEST(NextWords, ThePairsStayWithinTheirBound) {
  SimWorld w(with_pairs());
  ASSERT_TRUE(w.start());
  w.process().next.pairs.most = 4;
  run_keys(w.desktop, "red fox red fox red fox ant bee cat dog eel ");
  w.finish();
  const Counts pairs = records_of(w.pairs_db_path());
  EXPECT_EQ(4u, pairs.size());
  EXPECT_EQ("3", pairs.at("red fox"));
  EXPECT_EQ("2", pairs.at("fox red"));
}

// Without a pairs file named, typing is as ever and nothing is counted.
TEST(NextWords, NoPairsFileNoPairs) {
  WorldOptions o = with_pairs();
  o.pairs.reset();
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "red fox z");
  EXPECT_EQ((Words{"zany", "zebra", "zoo"}), candidate_keys(w));
  run_keys(w.desktop, "oo ");
  EXPECT_EQ("red fox zoo ", w.desktop.editor_text);
}

// The candidates that followed the previous word come first, the most
// counted first (case aside); the rest keep today's order.
TEST(NextWords, CandidatesRankedByThePreviousWord) {
  const Records pairs{{"big Zoo", "1"}, {"big zebra", "3"}, {"big zoo", "1"}, {"red zany", "5"}};
  struct Case {
    const char* name;
    const char* keys;
    Words candidates;
  } cases[] = {
      {"no previous word", "z", {"zany", "zebra", "zoo"}},
      {"after big", "big z", {"zebra", "zoo", "zany"}},
      {"after big, narrowed", "big zo", {"zoo"}},
      {"after red", "red z", {"zany", "zebra", "zoo"}},
      {"after a word with no followers", "tan z", {"zany", "zebra", "zoo"}},
      {"after a sentence end", "big. z", {"zany", "zebra", "zoo"}},
      {"after a Backspace that emptied the word", "big x{Back}z", {"zany", "zebra", "zoo"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimWorld w(with_pairs(pairs));
    ASSERT_TRUE(w.start());
    run_keys(w.desktop, c.keys);
    EXPECT_EQ(c.candidates, candidate_keys(w));
  }
}

// After a word and a space the words that followed it show before any
// letter; a choosing key takes one, every other key goes on as ever and
// takes them away.
TEST(NextWords, NextWordsOfferedAfterASpace) {
  const Records pairs{{"big zebra", "3"}, {"big zoo", "1"}};
  struct Case {
    const char* name;
    const char* keys;
    const char* arrived;
    bool shown_after;  // the popup still shows the next words
    int32_t predict = 1;
    int32_t function_keys = 0;
  } cases[] = {
      {"shown", "big ", "big ", true},
      {"chosen", "big {Ctrl+2}", "big zoo", false},
      {"chosen, then the next space", "big {Ctrl+1}.", "big zebra.", false},
      {"chosen by a function key", "big {F2}", "big zoo", false, 1, 1},
      {"Enter stays a line break", "big {Enter}", "big \n", false},
      {"Tab stays a tab", "big {Tab}", "big \t", false},
      {"a letter begins a word", "big q", "big ", false},
      {"a shortcut", "big {Ctrl+B}", "big ", false},
      {"a row that is not there", "big {Ctrl+5}", "big ", true},
      {"not after a comma", "big, ", "big, ", false},
      {"switched off", "big ", "big ", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WorldOptions o = with_pairs(pairs);
    o.predict_next = c.predict;
    o.choose_by_function_keys = c.function_keys;
    SimWorld w(o);
    ASSERT_TRUE(w.start());
    run_keys(w.desktop, c.keys);
    w.desktop.pump();
    EXPECT_EQ(c.arrived, w.desktop.editor_text);
    EXPECT_EQ(c.shown_after, w.app.state.cand.visible);
    if (c.shown_after) {
      EXPECT_EQ((Words{"1:zebra", "2:zoo"}), w.app.state.cand.rows);
    }
  }
}

// A word chosen from the next words is counted after the previous one, and
// becomes the previous word itself.
TEST(NextWords, AChosenNextWordIsCountedAndLeadsOn) {
  WorldOptions o = with_pairs({{"big zoo", "1"}, {"zoo keeper", "2"}});
  o.tmp_words = {"keeper", "zoo"};
  o.predict_next = 1;
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  run_keys(w.desktop, "big {Ctrl+1} ");
  EXPECT_EQ((Words{"1:keeper"}), w.app.state.cand.rows);
  EXPECT_TRUE(w.app.state.cand.visible);
  run_keys(w.desktop, "{Ctrl+1} ");
  w.finish();
  EXPECT_EQ("big zoo keeper ", w.desktop.editor_text);
  EXPECT_EQ((Counts{{"big zoo", "2"}, {"zoo keeper", "3"}}), records_of(w.pairs_db_path()));
}

}  // namespace
}  // namespace wordlark
