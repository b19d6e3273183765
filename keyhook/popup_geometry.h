// Where the popups go on the monitor the caret is on: the arithmetic of
// their places, in physical pixels, apart from the system that reports the
// caret and the monitor.
#pragma once

#include <cstdint>

#include "keyhook/seam/screen_geometry.h"

namespace wordlark {

struct CompSpot {
  int32_t x, y;
  int32_t side;  // kSideBelow or kSideAbove
};

// The composition popup (width x height) for a caret whose top is at
// `caret` in a line `line` tall: under the line, or two lines above the
// caret when what hangs below it (`below`: the popup itself, or with the
// candidates under it) would leave the work area and there is more room
// above. Moved left so that it ends inside the work area, unless it is
// wider than that; never left of the work area.
CompSpot place_composition(Point caret, int32_t line, int32_t width, int32_t height,
                           int32_t below, const Rect& work);

// A popup's left edge at `x`, moved as the composition's is to stay inside
// the work area.
int32_t keep_inside_x(int32_t x, int32_t width, const Rect& work);

// A tip beside its candidate row: right of the candidates (left..right),
// or left of them when it would leave the work area there and fits there.
int32_t tip_x(int32_t cand_left, int32_t cand_right, int32_t tip_width, const Rect& work);

}  // namespace wordlark
