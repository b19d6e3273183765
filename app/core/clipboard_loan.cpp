#include "app/core/clipboard_loan.h"

#include <utility>

namespace wordlark {

ClipboardLoan::~ClipboardLoan() {
  if (saved_) port_.discard(saved_);
}

bool ClipboardLoan::offer(const std::string& text, const PasteTarget& target) {
  if (!saved_) {
    // What cannot be given back is not taken: the text is typed instead.
    saved_ = port_.save();
    if (!saved_) return false;
    ours_ = 0;
  }
  texts_.push_back(Lent{text, target});
  if (promised_) return true;
  if (!port_.promise_text()) {
    if (texts_.size() > 1) {
      // Earlier texts wait for the clipboard too: typed now, this one
      // would overtake them.
      port_.set_timer(kPromiseRetryMs);
      return true;
    }
    texts_.pop_back();
    give_back();
    return false;
  }
  promised_ = true;
  tries_ = 0;
  ours_ = port_.sequence();
  port_.set_timer(kGiveBackUnreadMs);
  return true;
}

void ClipboardLoan::render(uint32_t reader) {
  if (texts_.empty()) {
    port_.render_text(std::string());
    return;
  }
  size_t at = 0;
  if (reader != kUnknownReader) {
    while (at < texts_.size() && texts_[at].target.process != reader) ++at;
    // Not a program a text was typed in: it gets nothing, and the promise
    // stays for the one that pastes.
    if (at == texts_.size()) return;
  }
  // The user went on in another program before the first was read: its
  // texts are not coming from the clipboard any more.
  type_waiting(at);
  port_.render_text(texts_.front().text);
  texts_.pop_front();
  promised_ = false;
  tries_ = 0;
  ours_ = port_.sequence();
  if (!texts_.empty())
    port_.promise_later();
  else
    port_.set_timer(kGiveBackAfterReadMs);
}

void ClipboardLoan::promise_next() {
  if (texts_.empty() || promised_) return;
  // Someone else wrote to the clipboard since the read: theirs stays.
  if (port_.sequence() != ours_) {
    lost();
    return;
  }
  if (!port_.promise_text()) {
    // Held by another program for a moment (the reader not yet done, a
    // clipboard manager): tried again shortly, then typed.
    if (++tries_ < kPromiseTries) {
      port_.set_timer(kPromiseRetryMs);
      return;
    }
    port_.kill_timer();
    type_waiting(texts_.size());
    give_back();
    return;
  }
  promised_ = true;
  tries_ = 0;
  ours_ = port_.sequence();
  port_.set_timer(kGiveBackUnreadMs);
}

void ClipboardLoan::timer() {
  port_.kill_timer();
  if (!texts_.empty() && !promised_) {
    promise_next();
    return;
  }
  // Not read within the while: no paste is coming for it any more.
  type_waiting(texts_.size());
  give_back();
}

void ClipboardLoan::users_paste() {
  if (!saved_ || !texts_.empty()) return;
  port_.kill_timer();
  give_back();
}

void ClipboardLoan::lost() {
  port_.kill_timer();
  type_waiting(texts_.size());
  promised_ = false;
  if (saved_) port_.discard(saved_);
  saved_ = 0;
}

void ClipboardLoan::finish() {
  port_.kill_timer();
  type_waiting(texts_.size());
  give_back();
}

void ClipboardLoan::type_waiting(size_t count) {
  for (; count > 0 && !texts_.empty(); --count) {
    Lent lent = std::move(texts_.front());
    texts_.pop_front();
    port_.type_text(lent.text, lent.target);
  }
}

void ClipboardLoan::give_back() {
  promised_ = false;
  if (!saved_) return;
  const intptr_t saved = saved_;
  saved_ = 0;
  port_.restore(saved, ours_);
}

}  // namespace wordlark
