// The clipboard lent to the text that typing pastes, and given back.
//
// A paste's text goes on the clipboard as a promise (delayed rendering):
// it is handed over when the program pasting reads it, however late. The
// user's clipboard is copied once before the first promise of a burst and
// put back a moment after the last text was taken, or after a longer
// while when nobody read it; never over a clipboard someone else has
// written meanwhile. Texts offered before the earlier ones were read are
// handed over in order, one a read.
//
// Only the program the text was typed in takes it: any other reader (a
// clipboard manager reacting to the change) gets nothing, and the promise
// stays for the program. A rendered text stays on the clipboard, so had
// another reader been given it, the program's own read would no longer
// be seen and the loan could not tell when to put the next text up.
// A text that cannot be pasted after all (nobody read it in time, someone
// else took the clipboard, the application ends) is typed into the window
// it was meant for: no word is lost.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace wordlark {

// Where a paste goes: the process that pastes it and the window the text
// was typed in (a window handle's value, the same in both bitnesses).
struct PasteTarget {
  uint32_t process = 0;
  uint32_t window = 0;
};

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
  // managers and history; false when the clipboard cannot be had.
  virtual bool promise_text() = 0;
  // Inside a read of the promise: hands this text over.
  virtual void render_text(const std::string& text) = 0;
  // The text goes into the target's window as typed characters.
  virtual void type_text(const std::string& text, const PasteTarget& target) = 0;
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
// The clipboard was busy when the next text was to go up: tried again
// this often, so many times, before the texts are typed instead.
constexpr uint32_t kPromiseRetryMs = 50;
constexpr uint32_t kPromiseTries = 20;
// A reader that opened the clipboard without a window: it cannot be told
// from the target, and counts as it (programs read so; clipboard managers
// read through a window of their own).
constexpr uint32_t kUnknownReader = 0;

class ClipboardLoan {
 public:
  explicit ClipboardLoan(ClipboardPort& port) : port_(port) {}
  ClipboardLoan(const ClipboardLoan&) = delete;
  ClipboardLoan& operator=(const ClipboardLoan&) = delete;
  ~ClipboardLoan();

  // A paste key is on its way to the target: false when the text cannot
  // go on the clipboard (the caller then types it).
  bool offer(const std::string& text, const PasteTarget& target);
  // The process `reader` (or kUnknownReader) reads the promise.
  void render(uint32_t reader);
  // The reader is done: the next text waiting is promised.
  void promise_next();
  void timer();
  // The user's own paste key is about to reach a program: once every text
  // lent has been read, the user's clipboard comes back now, not a moment
  // later, so that this paste finds it.
  void users_paste();
  // Someone else emptied the clipboard: the user's new content stays, and
  // what was still to be read is typed.
  void lost();
  // The application ends: what was still to be read is typed and the
  // user's clipboard comes back now.
  void finish();

  size_t waiting() const { return texts_.size(); }
  bool holds_users_copy() const { return saved_ != 0; }

 private:
  struct Lent {
    std::string text;
    PasteTarget target;
  };
  void type_waiting(size_t count);
  void give_back();

  ClipboardPort& port_;
  std::deque<Lent> texts_;  // offered, not yet read
  intptr_t saved_ = 0;
  uint32_t ours_ = 0;      // the sequence number while the clipboard is ours
  bool promised_ = false;  // the clipboard holds a promise not yet read
  uint32_t tries_ = 0;     // failed promises of the text waiting first
};

}  // namespace wordlark
