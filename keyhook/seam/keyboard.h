// The desktop seam's keyboard: the thread's key state, the layout that
// makes characters of keys, and the code page's case.
#pragma once

#include <cstdint>

#include "keyhook/case_map.h"

namespace wordlark {

// Virtual-key codes used by the engine (the system's values).
namespace vk {
constexpr uint8_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kShift = 0x10, kControl = 0x11,
                  kMenu = 0x12, kEscape = 0x1B, kSpace = 0x20, kPrior = 0x21, kNext = 0x22,
                  kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27,
                  kDown = 0x28, kInsert = 0x2D, kDelete = 0x2E, kF1 = 0x70, kF9 = 0x78,
                  kF10 = 0x79, kLShift = 0xA0, kRShift = 0xA1, kLControl = 0xA2,
                  kRControl = 0xA3, kLMenu = 0xA4, kRMenu = 0xA5;
}  // namespace vk

// keybd_event flags.
constexpr uint32_t kKeyExtended = 1;
constexpr uint32_t kKeyUp = 2;

class Keyboard {
 public:
  virtual bool get_keyboard_state(uint8_t state[256]) = 0;
  virtual bool set_keyboard_state(const uint8_t state[256]) = 0;
  // The system's ToAscii: 1 with one character in out[0].
  virtual int to_ascii(uint32_t vk, uint32_t scan, const uint8_t state[256], uint8_t out[2]) = 0;
  // Upper and lower case of the system's code page.
  virtual void code_page_case(CaseMap* out) { *out = windows_1252_case(); }

 protected:
  ~Keyboard() = default;
};

}  // namespace wordlark
