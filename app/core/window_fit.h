// Where a window goes so that the user sees all of it.
#pragma once

#include <cstdint>

namespace wordlark {

struct ScreenRect {
  int32_t left, top, right, bottom;
};

// The window's rectangle moved, as little as it takes, to lie wholly
// inside the area; one larger than the area is put at the area's top left
// corner, so that its title bar and first controls stay reachable.
ScreenRect fit_inside(const ScreenRect& window, const ScreenRect& area);

}  // namespace wordlark
