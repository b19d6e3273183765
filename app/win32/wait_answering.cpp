/*
 * Waits for a handle in rounds, each ended by the handle, a sent message or the time left.
 */
#include "app/win32/wait_answering.h"

namespace wordlark {

bool wait_answering(HANDLE h, uint32_t ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    // Unsigned subtraction stays right when the tick count wraps to zero.
    const DWORD spent = GetTickCount() - start;
    const DWORD left = ms == INFINITE ? INFINITE : (spent < ms ? ms - spent : 0);
    const DWORD woke = MsgWaitForMultipleObjectsEx(1, &h, left, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0) return true;
    if (woke != WAIT_OBJECT_0 + 1) return false;  // out of time, or waiting failed
    MSG msg;
    // The peek itself runs the sent messages; posted ones stay queued.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace wordlark
