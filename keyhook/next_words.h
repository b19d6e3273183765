// What the word being typed follows: the last word ended, with one space
// after it. At each word end the pair (that word, this one) is counted in
// the user's pairs dictionary; the candidates that followed the previous
// word come first; and after a word and a space, before any letter, the
// words that followed it are offered for choosing (nothing is held: every
// key but a choosing one goes on as ever, and takes them away).
#pragma once

#include <cstdint>
#include <string>

#include "keyhook/candidate_list.h"
#include "keyhook/key_event.h"
#include "keyhook/pairs.h"

namespace wordlark {

struct HookProcess;

struct NextWords {
  PairsDict pairs;
  // The word the one being typed follows; empty when there is none.
  std::string previous;
  uint32_t previous_window = 0;  // the foreground window it was typed in
  // The word that just ended, until what follows it is known: a space
  // makes it the previous word, anything else forgets it. `last_waits`
  // counts the key presses it still waits (a chosen word waits for the
  // next one).
  std::string last;
  int last_waits = 0;
  bool kept = false;  // this key press made `previous`
  uint32_t key_vk = 0;  // the key press being handled
  // A pair to count at the next keystroke, once the text has gone out.
  std::string pair_previous, pair_next;
  bool offer_due = false;   // the next words are shown at the next keystroke
  bool offering = false;    // the candidates are the next words, nothing typed
  bool taken_away = false;  // this key press took them away
  std::string rows;  // the bytes the offered candidates point into

  NextWords() = default;
  ~NextWords() { pairs_close(&pairs); }
  NextWords(const NextWords&) = delete;
  NextWords& operator=(const NextWords&) = delete;
};

// The composition ends as a word (learn_word); `whole`: not a fragment.
void context_word_ends(HookProcess& p, bool whole);
// A candidate was chosen; `text` is what went out.
void context_word_chosen(HookProcess& p, const Candidate& c, const std::string& text);
// A character the word does not take went out (kNoChar: a key that moves
// the caret or types nothing).
void context_character(HookProcess& p, int ch);
// A click: the caret may be anywhere now.
void context_reset(HookProcess& p);
// Around the procedure's handling of a key, with the keyboard state taken.
void context_key_begins(HookProcess& p, const KeyEvent& k);
void context_key_ends(HookProcess& p, const KeyEvent& k);
// Counts the pair left to count, if there is one.
void learn_pending_pair(HookProcess& p);
// The candidates that followed the previous word first, the most counted
// first; the others keep their order.
void rank_by_previous(HookProcess& p);

}  // namespace wordlark
