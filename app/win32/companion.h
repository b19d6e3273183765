// The 64-bit companion, wordlark64.exe beside this program: on 64-bit
// Windows it installs the 64-bit hook library's hooks, so that 64-bit
// programs are completed in their own processes. It ends when asked, when
// this process ends, and (through a job object) when this process is
// killed. Called from the application's main thread only.
#pragma once

#include <cstdint>

namespace wordlark {

// Starts wordlark64.exe from the folder of this program when this 32-bit
// process runs on 64-bit Windows; false, and nothing started, elsewhere or
// when the file is missing. A start that fails there returns false too and
// is tried again by companion_check. True when it is already running.
bool companion_start();

// From a timer about once a second: notices that the companion ended
// without being asked and starts it again, after 1, 2, 4 ... at most 30 s
// for ends in a row (a companion that ran for a minute starts the count
// again). Does nothing unless companion_start found the companion.
void companion_check();

// Asks the companion to end and returns at once, so that it delivers the
// words 64-bit programs hold while this process does the same for 32-bit
// ones; companion_stop then waits for it. No restart follows.
void companion_request_stop();

// At exit: asks the companion to end (it first lets 64-bit programs deliver
// the words they hold), waits up to timeout_ms for its process, then ends
// it by its handle; every handle is closed and no restart follows. While it
// waits it answers messages sent to this thread's windows, so that a word
// delivered meanwhile through the main window still arrives.
void companion_stop(uint32_t timeout_ms);

// The companion's process id; 0 when it is not running.
uint32_t companion_pid();

}  // namespace wordlark
