/*
 * Keeps the pending hides as flags in a set the caller owns: a waiting hide raises its flag, and
 * any other message empties the set into `due`.
 */
#include "app/core/waiting_hides.h"

#include "common/messages.h"

namespace wordlark {

bool take_display_message(PopupSet& waiting, uint32_t msg, uintptr_t wparam, PopupSet* due) {
  const bool hide = msg == WM_COMP_HIDE || msg == WM_CAND_HIDE || msg == WM_CANDTIP_HIDE;
  if (hide && wparam == kHideAfterPaste) {
    if (msg == WM_COMP_HIDE) waiting.comp = true;
    if (msg == WM_CAND_HIDE) waiting.cand = true;
    if (msg == WM_CANDTIP_HIDE) waiting.tips = true;
    *due = PopupSet{};
    return true;
  }
  // Cleared before the set is handed over: with comp and cand waiting, WM_COMP_PAINT leaves only
  // cand in `due`.
  if (msg == WM_COMP_PAINT) waiting.comp = false;
  if (msg == WM_CAND_PAINT) waiting.cand = false;
  if (msg == WM_CANDTIP_PAINT) waiting.tips = false;
  *due = take_waiting_hides(waiting);
  return false;
}

PopupSet take_waiting_hides(PopupSet& waiting) {
  const PopupSet due = waiting;
  waiting = PopupSet{};
  return due;
}

}  // namespace wordlark
