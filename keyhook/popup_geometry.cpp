/*
 * Fits popups to the work area by plain edge comparisons, horizontal and vertical places settled
 * independently.
 */
#include "keyhook/popup_geometry.h"

#include "common/hook_data.h"

namespace wordlark {

int32_t keep_inside_x(int32_t x, int32_t width, const Rect& work) {
  if (x + width > work.right && width < work.right - work.left) x = work.right - width;
  if (x < work.left) x = work.left;
  return x;
}

CompSpot place_composition(Point caret, int32_t line, int32_t width, int32_t height,
                           int32_t below, const Rect& work) {
  CompSpot s{keep_inside_x(caret.x, width, work), caret.y + line, kSideBelow};
  const int32_t room_below = work.bottom - s.y;
  const int32_t room_above = caret.y - work.top;
  // Equal room stays below, even when neither side fits.
  if (below > room_below && room_above > room_below) {
    s.side = kSideAbove;
    s.y = caret.y - (2 * line > height ? 2 * line : height);
  }
  return s;
}

int32_t tip_x(int32_t cand_left, int32_t cand_right, int32_t tip_width, const Rect& work) {
  // With room on neither side, the tip stays right and overhangs.
  if (cand_right + tip_width > work.right && cand_left - tip_width >= work.left)
    return cand_left - tip_width;
  return cand_right;
}

}  // namespace wordlark
