#include "keyhook/next_words.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "keyhook/hook_process.h"
#include "keyhook/library.h"
#include "keyhook/popups.h"

namespace wordlark {
namespace {

constexpr uint32_t kMostRanked = 1000;
// The shortest word counted after another. Shorter than the learnt words:
// the words that follow others most ("of", "the", "to") are short, and a
// word offered before any letter saves keys however short it is, but a
// single letter is no shorter typed than chosen.
constexpr size_t kShortestNextWord = 2;

// The keys that choose a row, as they do from a list.
bool chooses(const HookProcess& p, const KeyEvent& k) {
  const ClassifyInput in{p.keyboard.state, p.shared->config.choose_by_function_keys, false, false};
  return classify_key(k, in).what == Command::choose;
}

// The previous word holds only in the window it was typed in.
const std::string* previous_here(const HookProcess& p) {
  const NextWords& n = p.next;
  if (n.previous.empty() || n.previous_window != p.window.last_foreground) return nullptr;
  return &n.previous;
}

void queue_pair(HookProcess& p, const std::string& next) {
  NextWords& n = p.next;
  const std::string* previous = previous_here(p);
  if (!previous || !n.pairs.open) return;
  if (next.size() < kShortestNextWord) return;
  learn_pending_pair(p);  // one at a time, in their order
  n.pair_previous = *previous;
  n.pair_next = next;
}

// Among words counted alike, the one used last comes first.
void break_ties_by_recency(std::vector<Follower>& words, const RecentList* recent) {
  if (!recent || recent->words.empty() || words.size() < 2) return;
  std::unordered_map<std::string_view, int32_t> at;
  at.reserve(recent->words.size() * 2);
  for (size_t i = 0; i < recent->words.size(); ++i)
    at[std::string_view(recent->words[i])] = static_cast<int32_t>(i);
  auto position = [&at](const Follower& f) {
    const auto it = at.find(std::string_view(f.word));
    return it == at.end() ? -1 : it->second;
  };
  std::stable_sort(words.begin(), words.end(), [&](const Follower& a, const Follower& b) {
    return a.count != b.count ? a.count > b.count : position(a) > position(b);
  });
}

void take_offer_away(HookProcess& p) {
  NextWords& n = p.next;
  if (!n.offering) return;
  n.offering = false;
  p.candidates.clear();
  n.taken_away = true;
}

void offer_next_words(HookProcess& p) {
  NextWords& n = p.next;
  const std::string* previous = previous_here(p);
  if (!previous || !p.composition.empty() || !p.candidates.empty() || !completion_on(*p.shared) ||
      p.shared->config.predict_next == 0)
    return;
  std::vector<Follower> words = pairs_followers(&n.pairs, *previous, "", kMostRanked);
  if (words.empty()) return;
  break_ties_by_recency(words, p.learning.recent);
  if (words.size() > kPageSize) words.resize(kPageSize);
  // Each row a marker and the word, key and value alike.
  n.rows.clear();
  std::vector<uint32_t> at;
  for (const Follower& f : words) {
    at.push_back(static_cast<uint32_t>(n.rows.size()));
    n.rows.push_back(static_cast<char>(kRecordMarker));
    n.rows += f.word;
  }
  CandidateList& list = p.candidates;
  const auto* base = reinterpret_cast<const uint8_t*>(n.rows.data());
  for (size_t i = 0; i < words.size(); ++i) {
    const auto len = static_cast<uint32_t>(words[i].word.size());
    list.items.push_back(Candidate{base + at[i], len, len, 1, 1});
  }
  list.stretches.assign(1, CandidateStretch{0, list.count(), false});
  n.offering = true;
  if (!refresh_popups(p)) {
    take_offer_away(p);
    n.taken_away = false;
    hide_popups(p);
  }
}

}  // namespace

void context_word_ends(HookProcess& p, bool whole) {
  NextWords& n = p.next;
  const std::string& word = p.composition.text;
  if (whole) queue_pair(p, word);
  n.previous.clear();
  n.last = whole ? word : std::string();
  n.last_waits = 1;
}

void context_word_chosen(HookProcess& p, const Candidate& c, const std::string& text) {
  NextWords& n = p.next;
  n.offering = false;
  // A keyword's text is no word of the user's sentence.
  const bool word = c.key_len == c.value_len && std::memcmp(c.key(), c.value(), c.key_len) == 0;
  const bool whole = word && !p.learning.after_neither;
  if (whole) queue_pair(p, text);
  n.previous.clear();
  n.last = whole ? text : std::string();
  // Enter may follow the word as its line break: the word waits no longer.
  n.last_waits = n.key_vk == vk::kReturn ? 1 : 2;
}

void context_character(HookProcess& p, int ch) {
  NextWords& n = p.next;
  if (n.last_waits <= 0) return;
  n.last_waits = 0;
  if (ch == ' ' && !n.last.empty()) {
    n.previous.swap(n.last);
    n.previous_window = p.window.last_foreground;
    n.kept = true;
    n.offer_due = p.shared->config.predict_next != 0 && n.pairs.open;
  }
  n.last.clear();
}

void context_reset(HookProcess& p) {
  NextWords& n = p.next;
  n.previous.clear();
  n.last.clear();
  n.last_waits = 0;
  n.offer_due = false;
}

void context_key_begins(HookProcess& p, const KeyEvent& k) {
  NextWords& n = p.next;
  if (k.packet() || k.up || is_modifier_key(k.vk)) {
    // Usually the release of the space that ended the word: the text has
    // gone out, the next words can show.
    if (n.offer_due && !k.packet()) {
      n.offer_due = false;
      offer_next_words(p);
    }
    return;
  }
  n.offer_due = false;
  n.kept = false;
  n.key_vk = k.vk;
  n.taken_away = false;
  if (n.offering && !chooses(p, k)) take_offer_away(p);
}

void context_key_ends(HookProcess& p, const KeyEvent& k) {
  NextWords& n = p.next;
  if (n.offering && (p.candidates.empty() || !p.composition.empty())) n.offering = false;
  if (n.offering && !completion_on(*p.shared)) {
    take_offer_away(p);
    hide_popups(p);
    return;
  }
  if (k.packet() || k.up || is_modifier_key(k.vk)) return;
  if (n.last_waits > 0 && --n.last_waits == 0) n.last.clear();
  // Nothing typed and nothing kept: whatever the key did (a line end, a
  // shortcut, a second space), the word before the caret is no longer the
  // previous one.
  if (!n.kept && p.composition.empty()) n.previous.clear();
  // Taken away and nothing shown in their place.
  if (n.taken_away && p.composition.empty()) hide_popups(p);
  n.taken_away = false;
}

void learn_pending_pair(HookProcess& p) {
  NextWords& n = p.next;
  if (n.pair_next.empty()) return;
  std::string previous, next;
  previous.swap(n.pair_previous);
  next.swap(n.pair_next);
  pairs_count(&n.pairs, previous, next);
}

void rank_by_previous(HookProcess& p) {
  NextWords& n = p.next;
  CandidateList& list = p.candidates;
  const std::string* previous = previous_here(p);
  if (!previous || !n.pairs.open || p.composition.empty() || list.empty()) return;
  std::vector<Follower> words = pairs_followers(&n.pairs, *previous, p.composition.text, kMostRanked);
  if (words.empty()) return;
  break_ties_by_recency(words, p.learning.recent);
  std::unordered_map<std::string, uint32_t> rank;
  std::bitset<256> lengths;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i].word;
    if (w.size() >= 256) continue;
    lengths.set(w.size());
    rank.emplace(fold_ascii(w.data(), static_cast<uint32_t>(w.size())), static_cast<uint32_t>(i));
  }
  struct Ranked {
    uint32_t rank, index;
  };
  std::vector<Ranked> found;
  for (uint32_t i = 0; i < list.count(); ++i) {
    const Candidate& c = list.items[i];
    if (c.key_len >= 256 || !lengths.test(c.key_len)) continue;
    const auto it = rank.find(fold_ascii(c.key(), c.key_len));
    if (it != rank.end()) found.push_back({it->second, i});
  }
  if (found.empty()) return;
  std::sort(found.begin(), found.end(), [](const Ranked& a, const Ranked& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.index < b.index;
  });
  std::vector<uint32_t> picked;
  picked.reserve(found.size());
  for (const Ranked& r : found) picked.push_back(r.index);
  move_to_front(list, picked, list.stretches);
}

}  // namespace wordlark
