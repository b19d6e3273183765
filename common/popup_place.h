// Where a popup window goes: its top left corner and its size, in the
// physical pixels of the virtual screen.
#pragma once

#include <cstdint>

namespace wordlark {

struct PopupPlace {
  int32_t left = 0, top = 0, width = 0, height = 0;
};

inline bool operator==(const PopupPlace& a, const PopupPlace& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}
inline bool operator!=(const PopupPlace& a, const PopupPlace& b) { return !(a == b); }

// The place a shared placement record (the composition's, the candidates',
// a tip's) holds.
template <class Placement>
PopupPlace place_of(const Placement& p) {
  return PopupPlace{p.left, p.top, p.width, p.height};
}

}  // namespace wordlark
