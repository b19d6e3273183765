#include "app/core/window_fit.h"

namespace wordlark {
namespace {

// The start of a span of length n moved to lie within [low, high).
int64_t fit_span(int64_t start, int64_t n, int64_t low, int64_t high) {
  if (start + n > high) start = high - n;
  if (start < low) start = low;
  return start;
}

}  // namespace

ScreenRect fit_inside(const ScreenRect& w, const ScreenRect& area) {
  const int64_t width = int64_t{w.right} - w.left;
  const int64_t height = int64_t{w.bottom} - w.top;
  const int64_t left = fit_span(w.left, width, area.left, area.right);
  const int64_t top = fit_span(w.top, height, area.top, area.bottom);
  return {static_cast<int32_t>(left), static_cast<int32_t>(top),
          static_cast<int32_t>(left + width), static_cast<int32_t>(top + height)};
}

}  // namespace wordlark
