// The clipboard lent to pasted text: promised, handed over at each read in
// the order offered, and the user's clipboard given back, never over one
// that someone else wrote meanwhile.
#include "app/core/clipboard_loan.h"

#include <map>

#include <gtest/gtest.h>

namespace wordlark {
namespace {

// A clipboard with a sequence number and a timer, as the system keeps them.
struct FakeClipboard final : ClipboardPort {
  std::string text = "the user's";
  bool promised = false;
  bool busy = false;
  uint32_t seq = 1;
  std::map<intptr_t, std::string> copies;
  intptr_t next_copy = 1;
  bool timer_on = false;
  uint32_t timer_ms = 0;
  bool promise_pending = false;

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
  uint32_t sequence() override { return seq; }
  void promise_later() override { promise_pending = true; }
  void set_timer(uint32_t ms) override {
    timer_on = true;
    timer_ms = ms;
  }
  void kill_timer() override { timer_on = false; }

  // A program pastes: it reads what the clipboard holds, rendering a
  // promise, and closes it again.
  std::string paste(ClipboardLoan& loan) {
    if (promised) loan.render();
    const std::string read = text;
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
    ASSERT_TRUE(loan.offer("one "));
    EXPECT_EQ("", c.text) << "a promise until read";
    if (!late) read += c.paste(loan);
    ASSERT_TRUE(loan.offer("two"));
    if (late) read += c.paste(loan);
    read += c.paste(loan);
    EXPECT_EQ("one two", read);
    EXPECT_EQ(0u, loan.waiting());
    EXPECT_EQ(1u, c.copies.size()) << "one copy of the user's clipboard for the burst";
    EXPECT_EQ(kGiveBackAfterReadMs, c.timer_ms);
    c.time_passes(loan);
    EXPECT_EQ("the user's", c.text);
    EXPECT_TRUE(c.copies.empty());
  }
}

// The user's own paste key: the user's clipboard comes back at once, but
// only once nothing lent is still to be read.
TEST(ClipboardLoan, TheUsersPasteTakesTheClipboardBackOnceEveryTextWasRead) {
  FakeClipboard c;
  ClipboardLoan loan(c);
  ASSERT_TRUE(loan.offer("word"));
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

TEST(ClipboardLoan, WhatNobodyReadsOrSomeoneElseWroteEndsTheLoan) {
  {
    SCOPED_TRACE("never read");
    FakeClipboard c;
    ClipboardLoan loan(c);
    ASSERT_TRUE(loan.offer("word"));
    EXPECT_EQ(kGiveBackUnreadMs, c.timer_ms);
    c.time_passes(loan);
    EXPECT_EQ("the user's", c.text);
    EXPECT_EQ(0u, loan.waiting());
  }
  {
    SCOPED_TRACE("copied over after the read");
    FakeClipboard c;
    ClipboardLoan loan(c);
    ASSERT_TRUE(loan.offer("word"));
    EXPECT_EQ("word", c.paste(loan));
    c.someone_copies(loan, "new");
    c.time_passes(loan);
    EXPECT_EQ("new", c.text);
    EXPECT_TRUE(c.copies.empty());
  }
  {
    SCOPED_TRACE("written without telling the owner");
    FakeClipboard c;
    ClipboardLoan loan(c);
    ASSERT_TRUE(loan.offer("word"));
    EXPECT_EQ("word", c.paste(loan));
    c.text = "theirs";
    ++c.seq;
    c.time_passes(loan);
    EXPECT_EQ("theirs", c.text);
    EXPECT_TRUE(c.copies.empty());
  }
  {
    SCOPED_TRACE("held by another program");
    FakeClipboard c;
    ClipboardLoan loan(c);
    c.busy = true;
    EXPECT_FALSE(loan.offer("word")) << "the library types it instead";
    EXPECT_EQ(0u, loan.waiting());
    EXPECT_TRUE(c.copies.empty());
  }
  {
    SCOPED_TRACE("the application ends");
    FakeClipboard c;
    ClipboardLoan loan(c);
    ASSERT_TRUE(loan.offer("word"));
    loan.finish();
    EXPECT_EQ("the user's", c.text);
    EXPECT_FALSE(c.timer_on);
  }
}

}  // namespace
}  // namespace wordlark
