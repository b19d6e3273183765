// The clipboard lent to the text that typing pastes, and given back.
//
// A paste's text goes on the clipboard as a promise (delayed rendering):
// it is handed over when the program pasting reads it, however late. The
// user's clipboard is copied once before the first promise of a burst and
// put back a moment after the last text was taken, or after a longer
// while when nobody read it; never over a clipboard someone else has
// written meanwhile. Texts offered before the earlier ones were read are
// handed over in order, one a read.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace wordlark {

// What the loan does to the system's clipboard and with time.
class ClipboardPort {
 public:
  // A copy of the clipboard as it is; 0 when it cannot be read.
  virtual intptr_t save() = 0;
  // Puts the copy back while the sequence number is still `ours`; the
  // copy is let go either way.
  virtual void restore(intptr_t saved, uint32_t ours) = 0;
  virtual void discard(intptr_t saved) = 0;
  // Empties the clipboard and promises text on it, kept out of clipboard
  // history; false when the clipboard cannot be had.
  virtual bool promise_text() = 0;
  // Inside a read of the promise: hands this text over.
  virtual void render_text(const std::string& text) = 0;
  virtual uint32_t sequence() = 0;
  // The next promise is made once the reader has closed the clipboard.
  virtual void promise_later() = 0;
  virtual void set_timer(uint32_t ms) = 0;
  virtual void kill_timer() = 0;

 protected:
  ~ClipboardPort() = default;
};

constexpr uint32_t kGiveBackAfterReadMs = 150;
constexpr uint32_t kGiveBackUnreadMs = 3000;

class ClipboardLoan {
 public:
  explicit ClipboardLoan(ClipboardPort& port) : port_(port) {}
  ClipboardLoan(const ClipboardLoan&) = delete;
  ClipboardLoan& operator=(const ClipboardLoan&) = delete;
  ~ClipboardLoan();

  // A paste key is on its way to a program: false when the text cannot go
  // on the clipboard (the caller then types it).
  bool offer(const std::string& text);
  // A program reads the promise.
  void render();
  // The reader is done: the next text waiting is promised.
  void promise_next();
  void timer();
  // The user's own paste key is about to reach a program: once every text
  // lent has been read, the user's clipboard comes back now, not a moment
  // later, so that this paste finds it.
  void users_paste();
  // Someone else emptied the clipboard: the user's new content stays.
  void lost();
  // The application ends: the user's clipboard comes back now.
  void finish();

  size_t waiting() const { return texts_.size(); }
  bool holds_users_copy() const { return saved_ != 0; }

 private:
  void give_back();

  ClipboardPort& port_;
  std::deque<std::string> texts_;  // offered, not yet read
  intptr_t saved_ = 0;
  uint32_t ours_ = 0;     // the sequence number while the clipboard is ours
  bool promised_ = false; // the clipboard holds a promise not yet read
};

}  // namespace wordlark
