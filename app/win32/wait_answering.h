// Waiting on a handle in a thread that owns windows: what other threads
// send it meanwhile (a library hiding the popups, a delivery asking the
// clipboard lender) is answered, nothing posted is run.
#pragma once

#include <windows.h>

#include <cstdint>

namespace wordlark {

// True when the handle was signalled within `ms` (INFINITE: no bound).
bool wait_answering(HANDLE h, uint32_t ms);

}  // namespace wordlark
