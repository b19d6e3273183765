// Showing the state of typing: placing the popups at the caret and telling
// the application what they show, through the exchange buffers.
#pragma once

#include <cstdint>
#include <string>

#include "keyhook/hook_process.h"

namespace wordlark {

// 1 when it went through to the end (with or without candidates); 0 when
// it stopped early (no device context, no caret, a text not measurable).
int refresh_popups(HookProcess& p);
// WM_COMP_HIDE, WM_CAND_HIDE, WM_CANDTIP_HIDE (each only for a popup that
// may be shown, unless the savings are off); with kHideAfterPaste when the
// text that ended the word is on its way as a paste.
void hide_popups(HookProcess& p, bool paste_follows = false);
// Lets go of the exchange buffers the process keeps mapped.
void popups_release(HookProcess& p);

// "<digit>:<key>", the key cut to max_len bytes and "..." when longer.
std::string cand_row_text(const CandidateList& list, uint32_t index, int32_t max_len);
// The value when it differs in length from the key, cut likewise; false
// when the candidate has no tip.
bool cand_tip_text(const CandidateList& list, uint32_t index, int32_t max_len, std::string* out);

}  // namespace wordlark
