// Everything the hook library keeps per process (private to each process
// it is loaded into), and the two things it reaches from there: the shared
// data and the desktop.
#pragma once

#include <cstdint>
#include <string>

#include "common/hook_data.h"
#include "dictdb/dict_set.h"
#include "keyhook/candidate_list.h"
#include "keyhook/caret_source.h"
#include "keyhook/case_map.h"
#include "keyhook/composition.h"
#include "keyhook/deliver.h"
#include "keyhook/desktop.h"
#include "keyhook/key_classify.h"
#include "keyhook/next_words.h"
#include "keyhook/popup_memory.h"
#include "keyhook/recent_list.h"

namespace wordlark {

// Whose keys this process's engine handles. Another thread's are a 64-bit
// program's, which the system hands to the thread that installed the
// hook: that thread's keyboard state cannot be read from here, so it is
// taken from the keyboard when the user comes to it and followed key by
// key, and text goes in directly as characters, never queued behind a
// paste key.
enum class KeysOf : uint8_t { this_thread, another_thread };

// The user's keyboard as this process follows it, and the taps watched on it.
struct UserKeyboard {
  // As of the keystroke being handled. The thread's own state lags behind
  // it while keys of the user's wait in the queue of delivery, so it is
  // followed here key by key until the queue is empty.
  uint8_t state[256]{};
  // Keys whose press never reached the application: their release goes
  // no further either.
  uint8_t swallowed_down[32]{};
  TapState taps{};
  // Another thread's keyboard has been taken since the user came to it.
  bool known = false;
  // A key that goes on untouched while nothing is held, and the release of
  // a press held back, skip the questions about the window they go to (the
  // release the keyboard's state too); off, every key asks them (the path
  // the quick one must agree with).
  bool quick_pass = true;
};

// What the candidate popup showed, as far as a choice depends on it.
struct ListShown {
  // A digest of what it showed last (the current index, each row's key and
  // value): a choice is made only from a list the user saw. A digest, not
  // a copy, since every typed letter shows the list.
  uint64_t digest = 0;
  bool unseen = false;  // changed under the popups since a key acted on it
};

// The dictionaries, and the words learnt into them.
struct Learning {
  DictSet dicts;
  RecentList* recent = nullptr;  // absent until library_attach makes it
  // The shared dictionary serial these dictionaries were opened at.
  uint32_t dicts_at = 0;
  // The temporary dictionary's edit count when the candidates were read.
  uint32_t gathered_at_edit = 0;
  // The character before the caret, as far as this process saw it typed,
  // is of neither class (an accented letter outside the word characters,
  // a character sent without a key): the letters typed next are a piece of
  // a longer word, delivered as ever but not learnt.
  bool after_neither = false;
  // A word that ended, learnt at the next keystroke this process takes,
  // after the text that ended it has gone out: learning moves every byte
  // after the word's place in the temporary dictionary (1.5 ms under Wine
  // once it holds 20 000 words), and the typist waits for the text.
  std::string word_to_learn;
  // The application was told that a word could not be learnt; told again
  // only after a word has been learnt since.
  bool failure_told = false;
};

// What this process knows of the window typed into, beyond the caret.
struct WindowFacts {
  AccessibleMemory accessible;
  // A letter went on untouched at the last key asked about, for want of a
  // caret: a caret the control publishes from the next key on would take
  // the rest of that word for one.
  bool letter_passed = false;
  // The foreground window at this program's last keystroke.
  uint32_t last_foreground = 0;
};

// One record a concern; the held word, its candidates and the caret stay
// at the top, where the popups' code reaches them together.
struct HookProcess {
  Desktop* desktop = nullptr;
  HookData* shared = nullptr;

  Composition composition;
  CandidateList candidates;
  ListShown shown;
  UserKeyboard keyboard;
  DeliveryState delivery{};
  Learning learning;
  WindowFacts window;
  // The caret the last keystroke that reached the window's questions found
  // (the held word's, while one is held): the popups go there and the
  // paste key suits its control.
  CaretChoice caret;
  // The popups still show a word given up while the application did not
  // answer: hidden once it answers again.
  bool popups_left = false;
  // Set once, when the process is made.
  const KeysOf keys_of;
  bool remote() const { return keys_of == KeysOf::another_thread; }
  // The code page's capitals, as the system gives them at attach.
  CaseMap cases = windows_1252_case();
  PopupMemory popups;
  // The word before the caret, the pairs dictionary, the next words offered.
  NextWords next;

  HookProcess(Desktop* d, HookData* s, KeysOf keys = KeysOf::this_thread)
      : desktop(d), shared(s), keys_of(keys) {}
  HookProcess(const HookProcess&) = delete;
  HookProcess& operator=(const HookProcess&) = delete;
};

}  // namespace wordlark
