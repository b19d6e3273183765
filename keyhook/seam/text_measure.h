// The desktop seam's text measuring: the width of text as the popups
// paint it.
#pragma once

#include <cstdint>

#include "keyhook/seam/screen_geometry.h"

namespace wordlark {

using DeviceContext = intptr_t;  // 0: none

class TextMeasure {
 public:
  // A device context that measures text as the popup `hwnd` paints it
  // with the font for `dpi` (the application paints with the DPI the paint
  // message carries); 0 when the popup is not ours.
  virtual DeviceContext get_dc(uint32_t hwnd, uint32_t dpi) = 0;
  virtual void release_dc(uint32_t hwnd, DeviceContext dc) = 0;
  virtual bool text_extent(DeviceContext dc, const char* text, int32_t len, Size* out) = 0;

 protected:
  ~TextMeasure() = default;
};

}  // namespace wordlark
