// Transparency: for keys that use none of Wordlark's own, the text that
// arrives with completion on is the text the same keys give without it,
// at any speed. Seeded random typing runs on the simulated desktop, each
// typed once with no hook at all and once with the library loaded.
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "sim/sim_world.h"

namespace wordlark {
namespace {

using sim::SimDesktop;
using sim::SimWorld;
using sim::WorldOptions;

struct Action {
  enum Kind { text, chord, pump, away_and_back, packet, click } kind;
  std::string chars;           // text: typed as a US (+ two European keys) keyboard gives it
  std::vector<uint8_t> keys;   // chord: pressed in order, released in reverse
  std::string name;            // for the report
  size_t at = 0;               // click: where the caret goes (past the end: the end)
};

void apply(SimDesktop& d, const Action& a) {
  switch (a.kind) {
    case Action::text: d.type(a.chars); break;
    case Action::chord: d.chord(a.keys); break;
    case Action::pump: d.pump(); break;
    case Action::packet:
      for (char c : a.chars) d.type_packet(static_cast<uint8_t>(c));
      break;
    case Action::click: d.click(a.at); break;
    case Action::away_and_back:
      d.foreground_id = 2;
      d.pump();
      d.foreground_id = 1;
      break;
  }
}

struct TypingSpeed {
  const char* name;
  bool candidates;  // words are learnt and offered
  double pump_chance;  // the application catches up after a key: 1 is a slow typist
  bool remote = false;  // a 64-bit program's keys, handled in the installing thread
};

// A run of typing a user might do, with none of Wordlark's own keys: no
// lone modifier taps, no choose keys, and Enter, Tab and the arrow and page
// keys that step through candidates only where no word is held when
// candidates may be shown.
std::vector<Action> generate(uint32_t seed, const TypingSpeed& setup) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  static const char* const vocabulary[] = {"the",    "then",  "there", "apple", "apply", "Lic",
                                           "ense",   "one",   "two",   "thre",  "letter",
                                           "caf\xE9", "na\xEFve", "r\xE9sum\xE9", "WORD", "zz"};
  static const char* const separators[] = {" ", " ", " ", ", ", ". ", "! ", "?", "(", ")", "-",
                                           ":", "'", "\"", "42"};
  std::vector<Action> out;
  bool holding = false;  // a word may be held
  auto key = [&](std::vector<uint8_t> keys, const char* name) {
    out.push_back({Action::chord, "", std::move(keys), name});
  };
  for (int step = 0; step < 120; ++step) {
    const int r = pick(100);
    if (r < 40) {
      std::string w = vocabulary[pick(sizeof vocabulary / sizeof *vocabulary)];
      if (pick(5) == 0 && w[0] >= 'a' && w[0] <= 'z') w[0] = static_cast<char>(w[0] - 'a' + 'A');
      out.push_back({Action::text, w, {}, w});
      holding = true;
    } else if (r < 65) {
      const std::string s = separators[pick(sizeof separators / sizeof *separators)];
      out.push_back({Action::text, s, {}, s});
      holding = s == "42";
    } else if (r < 70) {
      key({vk::kBack}, "{Back}");
    } else if (r < 80) {
      static const uint8_t moves[] = {vk::kLeft, vk::kRight, vk::kHome, vk::kEnd, vk::kDelete,
                                      vk::kUp,   vk::kDown};
      const int n = setup.candidates && holding ? 5 : 7;
      const uint8_t m = moves[pick(n)];
      key({m}, m == vk::kDelete ? "{Del}" : "{move}");
      holding = false;
    } else if (r < 86) {
      if (setup.candidates && holding) continue;
      key({pick(2) ? vk::kReturn : vk::kTab}, "{Enter|Tab}");
    } else if (r < 88) {
      key({vk::kEscape}, "{Esc}");
      holding = false;
    } else if (r < 92) {
      // The user's own pastes among them: each must paste the user's
      // clipboard, however soon after a word that went out as a paste.
      static const std::vector<uint8_t> shortcuts[] = {
          {vk::kControl, 'S'}, {vk::kControl, 'B'}, {vk::kMenu, 'F'}, {0x74},
          {vk::kControl, 'V'}, {vk::kShift, vk::kInsert}};
      key(shortcuts[pick(6)], "{shortcut}");
      holding = false;
    } else if (r < 93) {
      out.push_back({Action::away_and_back, "", {}, "{away}"});
    } else if (r < 94) {
      const size_t at = static_cast<size_t>(pick(400));
      out.push_back({Action::click, "", {}, "{click " + std::to_string(at) + "}", at});
      holding = false;
    } else if (r < 97) {
      key({vk::kShift, vk::kLeft}, "{Shift+Left}");
      holding = false;
    } else if (r < 98) {
      out.push_back({Action::text, "I", {}, "I"});
      holding = true;
    } else {
      // A letter without a key, as Wine sends one its keyboard map lacks.
      out.push_back({Action::packet, pick(2) ? "\xE9" : "\xFC", {}, "{packet}"});
      holding = false;
    }
    if (std::uniform_real_distribution<double>(0, 1)(rng) < setup.pump_chance)
      out.push_back({Action::pump, "", {}, "|"});
  }
  out.push_back({Action::text, " ", {}, " "});
  return out;
}

std::string around(const std::string& s, size_t at) {
  const size_t from = at > 20 ? at - 20 : 0;
  std::string cut = s.substr(from, 40);
  std::string shown;
  for (char c : cut) {
    if (c == '\n')
      shown += "\\n";
    else if (c == '\t')
      shown += "\\t";
    else
      shown += c;
  }
  return shown;
}

// The same keys typed once with no hook at all and once with the library
// loaded: the text, the caret, the modifiers, the user's clipboard.
void expect_transparent(const std::vector<Action>& actions, const TypingSpeed& setup,
                        const std::string& where) {
  SimDesktop off;
  off.user_copies("the user's clipboard", {{0xC0DE, "a picture"}});
  for (const Action& a : actions) apply(off, a);
  off.pump();

  WorldOptions o;
  o.remote = setup.remote;
  if (setup.candidates) {
    o.tmp_words = {"apple", "apply", "the", "then", "there"};
    o.min_word_len = 2;
    // The next words show after a space; keys that choose none of them
    // leave them be.
    o.pairs = sim::Records{{"apple the", "2"}, {"one two", "1"}, {"the apple", "3"}, {"the then", "1"}};
    o.predict_next = 1;
  } else {
    o.min_word_len = 1000;
  }
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  SimDesktop& d = w.desktop;
  d.type_ahead = true;
  d.user_copies("the user's clipboard", {{0xC0DE, "a picture"}});
  for (const Action& a : actions) apply(d, a);
  d.pump();

  std::ostringstream keys;
  for (const Action& a : actions) keys << a.name;
  if (off.editor_text != d.editor_text) {
    size_t at = 0;
    while (at < off.editor_text.size() && at < d.editor_text.size() &&
           off.editor_text[at] == d.editor_text[at])
      ++at;
    ADD_FAILURE() << where << ": the texts differ at byte " << at << "\n  without: \""
                  << around(off.editor_text, at) << "\"\n  with:    \""
                  << around(d.editor_text, at) << "\"\n  keys: " << keys.str();
    return;
  }
  EXPECT_EQ(off.text_caret(), d.text_caret()) << where;
  for (uint8_t m : {vk::kShift, vk::kControl, vk::kMenu})
    EXPECT_EQ(d.physically_down(m), d.is_down(m)) << where << ": modifier " << int(m);
  EXPECT_EQ("the user's clipboard", d.clipboard_text()) << where;
  EXPECT_EQ("a picture", d.clipboard_other[0xC0DE]) << where;
  EXPECT_EQ(0, d.saved_clipboards_held()) << where;
  EXPECT_FALSE(d.runaway) << where;
}

TEST(Transparency, RandomTypingArrivesAsWithoutCompletion) {
  const TypingSpeed setups[] = {
      {"no candidates, slow application", false, 0.05},
      {"no candidates, key by key", false, 1.0},
      {"candidates, slow application", true, 0.05},
      {"candidates, typical", true, 0.3},
      {"candidates, a 64-bit program", true, 0.3, true},
  };
  for (const TypingSpeed& setup : setups)
    for (uint32_t seed = 1; seed <= 40; ++seed)
      expect_transparent(generate(seed, setup), setup,
                         std::string(setup.name) + ", seed " + std::to_string(seed));
}

// An application that takes nothing for a long while: more of the user's
// keys wait behind the words than the keys of ours have marks, capitals
// (Shift) and selections among them, and a click goes in the middle of
// them. Every key still arrives in order, and no modifier seems held
// after the last one.
TEST(Transparency, AnApplicationFarBehindTheTypistGetsEveryKeyInOrder) {
  for (bool click : {false, true}) {
    std::vector<Action> actions;
    auto key = [&](std::vector<uint8_t> keys, const char* name) {
      actions.push_back({Action::chord, "", std::move(keys), name});
    };
    for (int i = 0; i < 60; ++i) {
      actions.push_back({Action::text, "Then", {}, "Then"});
      actions.push_back({Action::text, ", ", {}, ", "});
      key({vk::kLeft}, "{Left}");
      key({vk::kShift, vk::kRight}, "{Shift+Right}");
      key({vk::kRight}, "{Right}");
      if (click && i == 45) actions.push_back({Action::click, "", {}, "{click}", 30});
    }
    actions.push_back({Action::text, "End ", {}, "End "});
    for (const TypingSpeed& setup : {TypingSpeed{"no candidates", false, 0.0},
                                     TypingSpeed{"candidates", true, 0.0}})
      expect_transparent(actions, setup,
                         std::string(setup.name) + (click ? ", a click among the keys" : ""));
  }
}

}  // namespace
}  // namespace wordlark
