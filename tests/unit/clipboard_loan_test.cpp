// The clipboard lent to pasted text: promised, handed over at each read of
// the program typed in, in the order offered, never to another reader; the
// user's clipboard given back, never over one that someone else wrote
// meanwhile; a text that cannot be pasted typed instead.
#include "app/core/clipboard_loan.h"

#include <cstdint>
#include <map>
#include <queue>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace wordlark {
namespace {

constexpr uint32_t kTarget = 7;   // the program typed in
constexpr uint32_t kManager = 9;  // a clipboard manager
const PasteTarget kAtTarget{kTarget, 0x1234};

// A clipboard with a sequence number and a timer, as the system keeps them:
// what the owner renders stays on it for every later reader; a read the
// owner renders nothing for gets nothing, and the promise stays.
struct FakeClipboard final : ClipboardPort {
  std::string text = "the user's";
  bool promised = false;
  bool busy = false;
  uint32_t seq = 1;
  std::map<intptr_t, std::string> copies;
  intptr_t next_copy = 1;
  bool timer_on = false;
  uint32_t timer_ms = 0;
  uint32_t timer_sets = 0;  // each set starts the timer again
  bool promise_pending = false;
  std::string typed;  // what the loan typed into the target, in order
  std::vector<PasteTarget> typed_at;

  intptr_t save() override {
    if (busy) return 0;
    copies[next_copy] = text;
    return next_copy++;
  }
  void restore(intptr_t saved, uint32_t ours) override {
    const std::string copy = copies.at(saved);
    copies.erase(saved);
    if (seq != ours) return;
    text = copy;
    promised = false;
    ++seq;
  }
  void discard(intptr_t saved) override { copies.erase(saved); }
  bool promise_text() override {
    if (busy) return false;
    text.clear();
    promised = true;
    ++seq;
    return true;
  }
  void render_text(const std::string& t) override {
    text = t;
    promised = false;
  }
  void type_text(const std::string& t, const PasteTarget& at) override {
    typed += t;
    typed_at.push_back(at);
  }
  uint32_t sequence() override { return seq; }
  void promise_later() override { promise_pending = true; }
  void set_timer(uint32_t ms) override {
    timer_on = true;
    timer_ms = ms;
    ++timer_sets;
  }
  void kill_timer() override { timer_on = false; }

  // A program reads the clipboard, rendering a promise, and closes it.
  std::string paste(ClipboardLoan& loan, uint32_t reader = kTarget) {
    if (promised) loan.render(reader);
    const std::string read = promised ? std::string() : text;
    if (promise_pending) {
      promise_pending = false;
      loan.promise_next();
    }
    return read;
  }
  void time_passes(ClipboardLoan& loan) {
    if (!timer_on) return;
    timer_on = false;
    loan.timer();
  }
  void someone_copies(ClipboardLoan& loan, const std::string& t) {
    if (promised || loan.holds_users_copy()) loan.lost();
    text = t;
    promised = false;
    ++seq;
  }
};

TEST(ClipboardLoan, EachReadGetsTheNextTextAndTheUsersClipboardComesBack) {
  // Read at once after each offer, or both offered before a late first read.
  for (bool late : {false, true}) {
    SCOPED_TRACE(late ? "late reader" : "prompt reader");
    FakeClipboard c;
    ClipboardLoan loan(c);
    std::string read;
    ASSERT_TRUE(loan.offer("one ", kAtTarget));
    EXPECT_EQ("", c.text) << "a promise until read";
    if (!late) read += c.paste(loan);
    ASSERT_TRUE(loan.offer("two", kAtTarget));
    if (late) read += c.paste(loan);
    read += c.paste(loan);
    EXPECT_EQ("one two", read);
    EXPECT_EQ(0u, loan.waiting());
    EXPECT_EQ(1u, c.copies.size()) << "one copy of the user's clipboard for the burst";
    EXPECT_EQ(kGiveBackAfterReadMs, c.timer_ms);
    c.time_passes(loan);
    EXPECT_EQ("the user's", c.text);
    EXPECT_TRUE(c.copies.empty());
    EXPECT_EQ("", c.typed);
  }
}

// A clipboard manager reads at every change, before the program does: it
// takes nothing, and each text still waits for the program's own read,
// however late. A reader without a window cannot be told from the program
// and counts as it.
TEST(ClipboardLoan, OnlyTheProgramTypedInTakesTheText) {
  struct Case {
    const char* name;
    uint32_t reader;
    bool late;  // the second text is offered before the first is read
  };
  for (const Case& k : {Case{"manager, late program", kTarget, true},
                        Case{"manager, prompt program", kTarget, false},
                        Case{"program reads without a window", kUnknownReader, true}}) {
    SCOPED_TRACE(k.name);
    FakeClipboard c;
    ClipboardLoan loan(c);
    std::string read, seen;
    ASSERT_TRUE(loan.offer("hello ", kAtTarget));
    seen += c.paste(loan, kManager);
    if (!k.late) read += c.paste(loan, k.reader);
    ASSERT_TRUE(loan.offer("there ", kAtTarget));
    seen += c.paste(loan, kManager);
    if (k.late) read += c.paste(loan, k.reader);
    seen += c.paste(loan, kManager);  // the next promise is a change too
    read += c.paste(loan, k.reader);
    EXPECT_EQ("hello there ", read);
    EXPECT_EQ("", seen) << "the manager took none of the words";
    EXPECT_NE(kGiveBackUnreadMs, c.timer_ms) << "nothing left unread";
    c.time_passes(loan);
    EXPECT_EQ("the user's", c.text);
    EXPECT_EQ("", c.typed);
  }
}

// The user's own paste key: the user's clipboard comes back at once, but
// only once nothing lent is still to be read.
TEST(ClipboardLoan, TheUsersPasteTakesTheClipboardBackOnceEveryTextWasRead) {
  FakeClipboard c;
  ClipboardLoan loan(c);
  ASSERT_TRUE(loan.offer("word", kAtTarget));
  loan.users_paste();
  EXPECT_TRUE(loan.holds_users_copy()) << "the word is still to be read";
  EXPECT_EQ("word", c.paste(loan));
  loan.users_paste();
  EXPECT_FALSE(c.timer_on);
  EXPECT_EQ("the user's", c.paste(loan));
  EXPECT_TRUE(c.copies.empty());
  loan.users_paste();  // nothing lent: nothing happens
  EXPECT_EQ("the user's", c.text);
}

// Whenever the loan ends with texts unread, they are typed into the window
// they were typed in, in order: none is lost.
TEST(ClipboardLoan, WhatCannotBePastedIsTypedAndTheLoanEnds) {
  enum class End { kNeverRead, kSomeoneCopies, kAppEnds, kClipboardHeld };
  struct Case {
    const char* name;
    End end;
    const char* clipboard_after;
  };
  for (const Case& k : {Case{"never read", End::kNeverRead, "the user's"},
                        Case{"someone copies meanwhile", End::kSomeoneCopies, "new"},
                        Case{"the application ends", End::kAppEnds, "the user's"},
                        Case{"the clipboard held for the next", End::kClipboardHeld, "the user's"}}) {
    SCOPED_TRACE(k.name);
    FakeClipboard c;
    ClipboardLoan loan(c);
    ASSERT_TRUE(loan.offer("one ", kAtTarget));
    ASSERT_TRUE(loan.offer("two ", kAtTarget));
    std::string read;
    switch (k.end) {
      case End::kNeverRead:
        c.time_passes(loan);
        break;
      case End::kSomeoneCopies:
        c.someone_copies(loan, "new");
        break;
      case End::kAppEnds:
        loan.finish();
        break;
      case End::kClipboardHeld:
        // Another program opens it as the reader closes it.
        loan.render(kTarget);
        read = c.text;
        c.busy = true;
        c.promise_pending = false;
        loan.promise_next();
        for (uint32_t i = 0; i < kPromiseTries && c.timer_on; ++i) {
          EXPECT_EQ(kPromiseRetryMs, c.timer_ms);
          c.time_passes(loan);
        }
        c.busy = false;
        break;
    }
    EXPECT_EQ("one two ", read + c.typed);
    for (const PasteTarget& at : c.typed_at) EXPECT_EQ(kAtTarget.window, at.window);
    EXPECT_EQ(0u, loan.waiting());
    EXPECT_FALSE(c.timer_on);
    EXPECT_EQ(k.clipboard_after, c.text);
    EXPECT_TRUE(c.copies.empty());
  }
  {
    SCOPED_TRACE("held by another program at the first offer");
    FakeClipboard c;
    ClipboardLoan loan(c);
    c.busy = true;
    EXPECT_FALSE(loan.offer("word", kAtTarget)) << "the library types it instead";
    EXPECT_EQ(0u, loan.waiting());
    EXPECT_TRUE(c.copies.empty());
  }
  {
    SCOPED_TRACE("copied over after the read");
    FakeClipboard c;
    ClipboardLoan loan(c);
    ASSERT_TRUE(loan.offer("word", kAtTarget));
    EXPECT_EQ("word", c.paste(loan));
    c.text = "theirs";  // without telling the owner
    ++c.seq;
    c.time_passes(loan);
    EXPECT_EQ("theirs", c.text);
    EXPECT_TRUE(c.copies.empty());
    EXPECT_EQ("", c.typed);
  }
}

// The user went on typing in another program before the first read the
// text lent for it: when the second program reads, the first's text is
// typed where it belongs and the second gets its own.
TEST(ClipboardLoan, AReadOfALaterProgramsTextTypesTheEarlierOnesWhereTheyBelong) {
  FakeClipboard c;
  ClipboardLoan loan(c);
  const PasteTarget other{kTarget + 1, 0x5678};
  ASSERT_TRUE(loan.offer("first ", kAtTarget));
  ASSERT_TRUE(loan.offer("second ", other));
  EXPECT_EQ("second ", c.paste(loan, other.process));
  EXPECT_EQ("first ", c.typed);
  ASSERT_EQ(1u, c.typed_at.size());
  EXPECT_EQ(kAtTarget.window, c.typed_at[0].window);
  c.time_passes(loan);
  EXPECT_EQ("the user's", c.text);
}

// Typing against a program that reads 0-500 ms after each paste key, with
// and without a clipboard manager reading at every change, each seed its
// own typing speed, lateness and words: what arrives is what was typed,
// and the user's clipboard is back afterwards.
TEST(ClipboardLoan, SeededLateReadersAgainstTypingSpeed) {
  for (uint32_t seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto pick = [&](uint32_t lo, uint32_t hi) {
      return std::uniform_int_distribution<uint32_t>(lo, hi)(rng);
    };
    const uint32_t key_ms = pick(10, 200);
    const uint32_t late_lo = pick(0, 500);
    const uint32_t late_hi = pick(late_lo, 500);
    const bool manager = seed % 2 == 0;

    FakeClipboard c;
    ClipboardLoan loan(c);
    std::string typed, arrived, last_pasted, ahead_of_program;
    // Events in time order, ties in the order made.
    enum Kind { kOffer, kRead, kManagerRead };
    struct Event {
      uint64_t at, order;
      Kind kind;
      std::string text;
      bool operator>(const Event& o) const { return at != o.at ? at > o.at : order > o.order; }
    };
    std::priority_queue<Event, std::vector<Event>, std::greater<Event>> events;
    uint64_t order = 0, now = 0, timer_at = 0, last_read = 0;
    uint32_t changes = c.seq, timer_sets = 0;
    auto add = [&](uint64_t at, Kind kind, std::string text = {}) {
      events.push(Event{at, order++, kind, std::move(text)});
    };
    for (int w = 0, words = static_cast<int>(pick(5, 30)); w < words; ++w) {
      std::string word(pick(1, 8), 'a');
      for (char& ch : word) ch = static_cast<char>('a' + pick(0, 25));
      word += ' ';
      typed += word;
      now += key_ms * word.size();
      add(now, kOffer, word);
    }
    // After each step: the timer as last set, and the manager told of a change.
    auto settle = [&] {
      if (c.timer_sets != timer_sets) timer_at = now + c.timer_ms;
      timer_sets = c.timer_sets;
      if (!c.timer_on) timer_at = 0;
      if (manager && c.seq != changes) add(now + pick(0, 5), kManagerRead);
      changes = c.seq;
    };
    for (;;) {
      if (timer_at && (events.empty() || timer_at < events.top().at)) {
        now = timer_at;
        c.time_passes(loan);
        settle();
        continue;
      }
      if (events.empty()) break;
      Event e = events.top();
      events.pop();
      now = e.at;
      switch (e.kind) {
        case kOffer:
          if (!loan.offer(e.text, kAtTarget)) arrived += e.text;  // typed by the library
          // A program reads its pastes one after another, in the order of their keys.
          last_read = std::max<uint64_t>(last_read, now + pick(late_lo, late_hi));
          add(last_read, kRead);
          break;
        case kRead:
          last_pasted = c.paste(loan);
          arrived += last_pasted;
          break;
        case kManagerRead: {
          // Once the program has its text, that is what the clipboard holds.
          const std::string got = c.paste(loan, kManager);
          if (got != "the user's" && got != last_pasted) ahead_of_program += got;
          break;
        }
      }
      settle();
    }
    ASSERT_EQ(typed, arrived + c.typed) << "key " << key_ms << " ms, read " << late_lo << "-"
                                        << late_hi << " ms late";
    EXPECT_EQ("", c.typed) << "every text was pasted, none typed";
    EXPECT_EQ("", ahead_of_program) << "the manager read a text before the program";
    EXPECT_EQ("the user's", c.text);
    EXPECT_TRUE(c.copies.empty());
  }
}

}  // namespace
}  // namespace wordlark
