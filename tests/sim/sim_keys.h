// The tests' key notation on the simulated desktop: plain text is typed as
// a US keyboard user would (a letter beyond ASCII that no key gives comes
// without a key, as Wine sends it); {Name} taps a key, {Mod+Key} presses a
// combination, e.g. "app{Ctrl+2}", "wor{Tab} ", {Click N} clicks the caret
// to offset N, and {Away} is another window taking the foreground and this
// one coming back before the next key; {Delay N} (the screen's typing
// speed) means nothing here.
#pragma once

#include <cstdint>
#include <string>

#include "sim/sim_desktop.h"

namespace wordlark::sim {

// The virtual key of a name in the notation (Ctrl, Enter, F3, a, 7, ...);
// throws std::invalid_argument for a name it does not know.
uint8_t named_key(const std::string& name);

void run_keys(SimDesktop& d, const std::string& keys);

}  // namespace wordlark::sim
