/*
 * Moves window rectangles without changing their size: place_beside tries four spots around the
 * anchor and falls back on fit_inside, and both slide one axis at a time through fit_span. Sums
 * are done in 64 bits, so that coordinates near the int32_t limits do not overflow before they are
 * compared.
 */
#include "app/core/window_fit.h"

namespace wordlark {
namespace {

// The start of a span of length n moved to lie within [low, high).
int64_t fit_span(int64_t start, int64_t n, int64_t low, int64_t high) {
  // The low end is checked last and so wins when the span is longer than the area: start 50, n 300
  // in [0, 200) gives -100, then 0.
  if (start + n > high) start = high - n;
  if (start < low) start = low;
  return start;
}

ScreenRect rect_at(int64_t left, int64_t top, int64_t width, int64_t height) {
  return {static_cast<int32_t>(left), static_cast<int32_t>(top),
          static_cast<int32_t>(left + width), static_cast<int32_t>(top + height)};
}

}  // namespace

ScreenRect place_beside(const ScreenRect& w, const ScreenRect& anchor, const ScreenRect& area,
                        int32_t gap) {
  const int64_t width = int64_t{w.right} - w.left;
  const int64_t height = int64_t{w.bottom} - w.top;
  const auto inside = [&](int64_t left, int64_t top) {
    return left >= area.left && top >= area.top && left + width <= area.right &&
           top + height <= area.bottom;
  };
  // Below or above: lined up with the anchor's left edge where the area lets.
  const int64_t across = fit_span(anchor.left, width, area.left, area.right);
  const int64_t below = int64_t{anchor.bottom} + gap;
  const int64_t above = int64_t{anchor.top} - gap - height;
  // Beside it: lined up with its top edge.
  const int64_t down = fit_span(anchor.top, height, area.top, area.bottom);
  const int64_t right = int64_t{anchor.right} + gap;
  const int64_t left = int64_t{anchor.left} - gap - width;
  const int64_t tries[4][2] = {{across, below}, {across, above}, {right, down}, {left, down}};
  // The first spot that fits wins. For a 100 by 50 window, an anchor from (10, 700) to (210, 740),
  // gap 4 and an area of 1000 by 750, below would end at 794, so above is taken, with its top at
  // 646.
  for (const auto& t : tries)
    if (inside(t[0], t[1])) return rect_at(t[0], t[1], width, height);
  return fit_inside(rect_at(across, below, width, height), area);
}

ScreenRect fit_inside(const ScreenRect& w, const ScreenRect& area) {
  const int64_t width = int64_t{w.right} - w.left;
  const int64_t height = int64_t{w.bottom} - w.top;
  const int64_t left = fit_span(w.left, width, area.left, area.right);
  const int64_t top = fit_span(w.top, height, area.top, area.bottom);
  return {static_cast<int32_t>(left), static_cast<int32_t>(top),
          static_cast<int32_t>(left + width), static_cast<int32_t>(top + height)};
}

}  // namespace wordlark
