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

// The window's rectangle moved next to the anchor (the toolbar a dialog
// was opened from), `gap` pixels from it, so that it covers none of it and
// lies wholly inside the area: below the anchor, else above it, else to its
// right, else to its left, each as near to the anchor's near corner as the
// area lets. Where no side has room, it goes below, fitted into the area
// (over the anchor, as little as it takes).
ScreenRect place_beside(const ScreenRect& window, const ScreenRect& anchor,
                        const ScreenRect& area, int32_t gap);

}  // namespace wordlark
