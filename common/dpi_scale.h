// Pixel sizes at a monitor's DPI. Sizes are designed at 96 DPI (100 %); a
// DPI of 0 (not known) is taken as 96.
#pragma once

#include <cstdint>

namespace wordlark {

constexpr uint32_t kBaseDpi = 96;

// value * to / from, rounded half away from zero, as MulDiv rounds; `from`
// 0 leaves the value as it is.
constexpr int32_t scale_between(int32_t value, uint32_t to, uint32_t from) {
  if (from == 0 || to == 0 || to == from) return value;
  const int64_t n = static_cast<int64_t>(value) * to;
  const int64_t half = from / 2;
  return static_cast<int32_t>(n >= 0 ? (n + half) / from : -((-n + half) / from));
}

// A 96-DPI size at `dpi`.
constexpr int32_t dpi_scale(int32_t value, uint32_t dpi) {
  return scale_between(value, dpi ? dpi : kBaseDpi, kBaseDpi);
}

// The popups' text is the system font at the system DPI (the DPI Windows
// made its fonts for at sign-in). On a monitor of another DPI it is drawn
// in a font of this height instead: the system font's height scaled to the
// monitor. 0: the system font as it is.
constexpr int32_t popup_font_height(int32_t system_font_height, uint32_t system_dpi,
                                    uint32_t monitor_dpi) {
  const uint32_t sys = system_dpi ? system_dpi : kBaseDpi;
  const uint32_t mon = monitor_dpi ? monitor_dpi : kBaseDpi;
  if (sys == mon || system_font_height == 0) return 0;
  return scale_between(system_font_height, mon, sys);
}

}  // namespace wordlark
