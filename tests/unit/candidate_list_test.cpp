#include "keyhook/candidate_list.h"

#include <cstring>

#include <gtest/gtest.h>

#include "unit/dict_bytes.h"
#include "unit/temp_dir.h"

namespace wordlark {
namespace {

using test::dict_of;
using test::TempDir;
using test::words_dict;
using test::write_bytes;

using Keys = std::vector<std::string>;

Keys keys_of(const CandidateList& list) {
  Keys k;
  for (const Candidate& c : list.items) k.emplace_back(c.key(), c.key_len);
  return k;
}

// A temporary dictionary and db_list dictionaries, opened as a set.
struct Dicts {
  TempDir dir;
  Config config{};
  CandidateList list;
  DictSet set;
  Dicts(const std::vector<std::string>& temp_words,
        const std::vector<std::vector<std::pair<std::string, std::string>>>& listed) {
    const std::string tmp = dir.file("tmp.db");
    write_bytes(tmp, words_dict(temp_words));
    std::strcpy(config.tmp_db, tmp.c_str());
    std::string db_list;
    for (size_t i = 0; i < listed.size(); ++i) {
      const std::string path = dir.file("list" + std::to_string(i) + ".db");
      write_bytes(path, dict_of(listed[i]));
      db_list += (i ? "," : "") + path;
    }
    std::strcpy(config.db_list, db_list.c_str());
    EXPECT_EQ(1, dictset_open(&set, config, &list));
  }
  ~Dicts() { dictset_close(&set); }
  void gather(const char* typed, const RecentList* recent = nullptr, bool case_sensitive = false) {
    Composition comp;
    comp.text = typed;
    gather_candidates(list, set, comp, recent, case_sensitive);
  }
};

RecentList recent_of(const Keys& words) {
  RecentList r;
  for (const auto& w : words) recent_add(&r, w.c_str());
  return r;
}

TEST(GatherCandidates, TempFirstThenListedDictionariesInFileOrder) {
  Dicts d({"apple", "apply", "banana"}, {{{"ape", "ape"}, {"apple", "apple pie"}}, {{"apt", "apt"}}});
  d.gather("ap");
  EXPECT_EQ((Keys{"apple", "apply", "ape", "apple", "apt"}), keys_of(d.list))
      << "the same key with another value gives a row of its own";
  EXPECT_EQ(0u, d.list.current_index);
  EXPECT_EQ(std::string("apple pie"), std::string(d.list.items[3].value(), d.list.items[3].value_len));
}

TEST(GatherCandidates, OrdersRecentlyUsedKeysFirstMostRecentFirst) {
  Dicts d({"ape", "apple", "apply"}, {{{"apple", "apple"}, {"apt", "apt"}}});
  RecentList recent = recent_of({"zebra", "apple", "banana", "apply"});
  d.gather("ap", &recent);
  // apply was used last, apple before it.
  EXPECT_EQ((Keys{"apply", "apple", "ape", "apt"}), keys_of(d.list));
}

// A word learnt and also in a listed dictionary, or listed twice, is one
// row: the first found keeps its place. Checked for sorted dictionaries
// (searched) and unsorted ones (walked), which take different paths.
TEST(GatherCandidates, ARecordRepeatedInAnotherDictionaryIsOneRow) {
  using Records = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* name;
    std::vector<std::string> temp;
    std::vector<Records> listed;
    Keys rows;
  } cases[] = {
      {"learnt and listed (sorted)", {"line", "lines"}, {{{"line", "line"}, {"lint", "lint"}}},
       {"line", "lines", "lint"}},
      {"in two listed dictionaries", {}, {{{"report", "report"}}, {{"reports", "reports"}, {"report", "report"}}},
       {"report", "reports"}},
      {"twice in one unsorted dictionary", {}, {{{"rez", "rez"}, {"ra", "ra"}, {"rez", "rez"}}},
       {"rez", "ra"}},
      {"an unsorted one after a sorted one", {"marathoner"}, {{{"mz", "mz"}, {"marathoner", "marathoner"}}},
       {"marathoner", "mz"}},
      {"the same key with another value stays", {"brb"}, {{{"brb", "be right back"}}}, {"brb", "brb"}},
      {"case makes another record", {"Next"}, {{{"next", "next"}}}, {"Next", "next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Dicts d(c.temp, c.listed);
    d.gather(c.rows[0].substr(0, 1).c_str());
    EXPECT_EQ(c.rows, keys_of(d.list));
  }
}

TEST(GatherCandidates, CaseFoldingFollowsTheSetting) {
  Dicts d({"They", "the", "thin"}, {});
  d.gather("Th");
  EXPECT_EQ((Keys{"They", "the", "thin"}), keys_of(d.list));
  Composition comp;
  comp.text = "The";
  narrow_candidates(d.list, comp, false);
  EXPECT_EQ((Keys{"They", "the"}), keys_of(d.list));
  d.gather("Th", nullptr, true);
  EXPECT_EQ((Keys{"They"}), keys_of(d.list));
}

TEST(NarrowCandidates, KeepsOrderAndResetsTheIndex) {
  Dicts d({"ab", "abc", "abd", "abcd"}, {});
  RecentList recent = recent_of({"abcd"});
  d.gather("a", &recent);
  d.list.current_index = 2;
  Composition comp;
  comp.text = "abc";
  narrow_candidates(d.list, comp, false);
  EXPECT_EQ((Keys{"abcd", "abc"}), keys_of(d.list));
  EXPECT_EQ(0u, d.list.current_index);
}

TEST(CandidateList, ClearingKeepsTheRoomOfAUsualListOnly) {
  // A hooked process keeps a first letter's room for the next word, but
  // never much more than a megabyte of it.
  const size_t bound = (size_t{1} << 20) / sizeof(Candidate);
  CandidateList list;
  for (size_t n : {size_t{5000}, bound - 1, 4 * bound}) {
    list.items.resize(n);
    list.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_GE(list.items.capacity(), 1024u);
    if (n < bound)
      EXPECT_GE(list.items.capacity(), n) << n;
    else
      EXPECT_LE(list.items.capacity(), bound) << n;
  }
}

TEST(CandidateMoves, PageAndStepWithoutWrapping) {
  CandidateList list;
  for (int i = 0; i < 20; ++i) list.items.push_back(Candidate{});
  struct Step {
    int (*move)(CandidateList&);
    uint32_t from;
    int moved;
    uint32_t to;
  } steps[] = {
      {page_forward, 3, 1, 12},  {page_forward, 12, 1, 18}, {page_forward, 18, 0, 18},
      {page_back, 12, 1, 3},     {page_back, 3, 0, 3},      {step_forward, 19, 0, 19},
      {step_forward, 8, 1, 9},   {step_back, 9, 1, 8},      {step_back, 0, 0, 0},
      {page_forward, 10, 1, 19}, {page_forward, 11, 1, 18},
  };
  for (const auto& s : steps) {
    list.current_index = s.from;
    EXPECT_EQ(s.moved, s.move(list)) << "from " << s.from;
    EXPECT_EQ(s.to, list.current_index) << "from " << s.from;
  }
  EXPECT_EQ(18u, list.page_start());
  EXPECT_EQ(20u, list.page_end());
}

TEST(DeleteCurrentCandidate, OnlyLearntWordsCanBeDeleted) {
  Dicts d({"apple"}, {{{"apricot", "apricot"}}});
  d.gather("ap");
  d.list.current_index = 1;  // apricot, from the listed dictionary
  EXPECT_EQ(0, delete_current_candidate(d.list, d.set));
  d.list.current_index = 0;
  EXPECT_EQ(1, delete_current_candidate(d.list, d.set));
  d.gather("ap");
  EXPECT_EQ((Keys{"apricot"}), keys_of(d.list));
  CandidateList empty;
  EXPECT_EQ(0, delete_current_candidate(empty, d.set));
}

}  // namespace
}  // namespace wordlark

#include <algorithm>
#include <random>

namespace wordlark {
namespace {

// Gathering and narrowing, by whatever path, against the plain definition:
// every matching record of temp then each listed dictionary in file order,
// each key and value once, then a stable sort by the key's position in the
// recent list, latest first.
TEST(GatherCandidates, MatchesThePlainDefinitionOnRandomDictionaries) {
  std::mt19937 rng(99);
  // Dictionaries large enough that a stretch of a sorted one still holds
  // keys in several mixes of case after a few letters.
  std::uniform_int_distribution<int> len(1, 5), letter(0, 3), count(0, 40), coin(0, 1),
      dict_size(0, 300);
  auto word = [&] {
    std::string w;
    for (int i = len(rng); i > 0; --i) w += "aAbB"[letter(rng)];
    return w;
  };
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    auto words = [&](bool sorted) {
      std::vector<std::string> v;
      for (int i = dict_size(rng); i > 0; --i) v.push_back(word());
      if (sorted) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
      }
      return v;
    };
    std::vector<std::string> temp = words(true);
    std::vector<std::vector<std::pair<std::string, std::string>>> listed(3);
    // Some values differ from their keys: only a repeated key and value is left out.
    for (auto& l : listed)
      for (const std::string& w : words(coin(rng) == 0))
        l.emplace_back(w, letter(rng) == 0 ? w + "!" : w);
    Dicts d(temp, listed);
    RecentList recent;
    for (int i = count(rng); i > 0; --i) recent_add(&recent, word().c_str());
    // Several words in turn: what one gathering finds out about the
    // dictionaries must hold for the next, under either rule.
    for (int turn = 0; turn < 4; ++turn) {
    SCOPED_TRACE(turn);
    // A word gathered, then narrowed letter by letter as it is typed on.
    const std::string whole = word() + word();
    const size_t gathered = 1 + letter(rng) % 2;
    const bool exact = coin(rng) == 1;
    d.gather(whole.substr(0, gathered).c_str(), &recent, exact);
    for (size_t typed_len = gathered; typed_len <= std::min<size_t>(whole.size(), gathered + 3);
         ++typed_len) {
    SCOPED_TRACE(whole.substr(0, typed_len));
    const std::string typed = whole.substr(0, typed_len);
    if (typed_len > gathered) {
      Composition comp;
      comp.text = typed;
      narrow_candidates(d.list, comp, exact);
    }

    auto matches = [&](const std::string& k) {
      if (k.size() < typed.size()) return false;
      for (size_t i = 0; i < typed.size(); ++i) {
        char a = k[i], b = typed[i];
        if (!exact) a = static_cast<char>(std::tolower(a)), b = static_cast<char>(std::tolower(b));
        if (a != b) return false;
      }
      return true;
    };
    using Record = std::pair<std::string, std::string>;
    std::vector<Record> want;
    auto offer = [&](const Record& r) {
      if (matches(r.first) && std::find(want.begin(), want.end(), r) == want.end()) want.push_back(r);
    };
    for (const auto& w : temp) offer({w, w});
    for (const auto& l : listed)
      for (const auto& r : l) offer(r);
    std::stable_sort(want.begin(), want.end(), [&](const Record& a, const Record& b) {
      return recent_index_of(&recent, b.first.c_str()) < recent_index_of(&recent, a.first.c_str());
    });
    std::vector<Record> got;
    for (const Candidate& c : d.list.items)
      got.emplace_back(std::string(c.key(), c.key_len), std::string(c.value(), c.value_len));
    EXPECT_EQ(want, got);
    }
    }
  }
}

// What one gathering found out about two listed dictionaries sharing
// nothing holds only where it looked: not for keys in the other case, and
// not once one of them is written anew.
TEST(GatherCandidates, DictionariesFoundApartAreLookedAtAgainWhereThatWasNotSeen) {
  Dicts d({}, {{{"Hub", "Hub"}, {"hat", "hat"}, {"hop", "hop"}},
               {{"Hub", "Hub"}, {"ham", "ham"}, {"hut", "hut"}}});
  d.gather("h", nullptr, true);
  d.gather("h", nullptr, true);  // the second time by what the first found out
  EXPECT_EQ((Keys{"hat", "hop", "ham", "hut"}), keys_of(d.list));
  d.gather("h");
  EXPECT_EQ((Keys{"Hub", "hat", "hop", "ham", "hut"}), keys_of(d.list));
  write_bytes(d.dir.file("list1.db"),
              dict_of({{"Hub", "Hub"}, {"ham", "ham"}, {"hop", "hop"}, {"hut", "hut"}}));
  d.gather("h", nullptr, true);
  EXPECT_EQ((Keys{"hat", "hop", "ham", "hut"}), keys_of(d.list));
}

}  // namespace
}  // namespace wordlark
