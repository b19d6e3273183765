#include "app/core/clipboard_loan.h"

namespace wordlark {

ClipboardLoan::~ClipboardLoan() {
  if (saved_) port_.discard(saved_);
}

bool ClipboardLoan::offer(const std::string& text) {
  if (!saved_) {
    // What cannot be given back is not taken: the text is typed instead.
    saved_ = port_.save();
    if (!saved_) return false;
    ours_ = 0;
  }
  texts_.push_back(text);
  if (!promised_) {
    if (!port_.promise_text()) {
      texts_.pop_back();
      if (texts_.empty()) give_back();
      return false;
    }
    promised_ = true;
    ours_ = port_.sequence();
  }
  port_.set_timer(kGiveBackUnreadMs);
  return true;
}

void ClipboardLoan::render() {
  if (texts_.empty()) {
    port_.render_text(std::string());
    return;
  }
  port_.render_text(texts_.front());
  texts_.pop_front();
  promised_ = false;
  ours_ = port_.sequence();
  if (!texts_.empty())
    port_.promise_later();
  else
    port_.set_timer(kGiveBackAfterReadMs);
}

void ClipboardLoan::promise_next() {
  if (texts_.empty() || promised_) return;
  // Someone else wrote to the clipboard since the read: theirs stays.
  if (port_.sequence() != ours_ || !port_.promise_text()) {
    lost();
    return;
  }
  promised_ = true;
  ours_ = port_.sequence();
  port_.set_timer(kGiveBackUnreadMs);
}

void ClipboardLoan::timer() {
  port_.kill_timer();
  // Not read within the while: no paste is coming for it any more.
  texts_.clear();
  give_back();
}

void ClipboardLoan::users_paste() {
  if (!saved_ || !texts_.empty()) return;
  port_.kill_timer();
  give_back();
}

void ClipboardLoan::lost() {
  port_.kill_timer();
  texts_.clear();
  promised_ = false;
  if (saved_) port_.discard(saved_);
  saved_ = 0;
}

void ClipboardLoan::finish() {
  port_.kill_timer();
  texts_.clear();
  give_back();
}

void ClipboardLoan::give_back() {
  promised_ = false;
  if (!saved_) return;
  const intptr_t saved = saved_;
  saved_ = 0;
  port_.restore(saved, ours_);
}

}  // namespace wordlark
