// One keystroke as the hook receives it, decoded once at the edge from the
// system's (wParam, lParam).
#pragma once

#include <cstdint>

#include "keyhook/desktop.h"

namespace wordlark {

// The library's own keys carry a scan code from 0x80 up, which no keyboard
// sends (a keyboard's scan codes stay below it; the release and extended
// flags travel in bits of their own). The low seven bits number the key.
constexpr uint8_t kMarkBit = 0x80;

// A character sent without a key (SendInput's KEYEVENTF_UNICODE; Wine
// types characters its keyboard map lacks so): the scan code field holds
// the character's low byte, so it carries no mark.
constexpr uint32_t kPacketKey = 0xE7;

struct KeyEvent {
  uint32_t vk;
  uint8_t scan;
  bool up;        // a release (transition bit)
  bool extended;
  bool was_down;  // previous-state bit: a repeat when pressed again
  uint32_t lparam;

  bool own() const { return (scan & kMarkBit) != 0 && vk != kPacketKey; }
  bool packet() const { return vk == kPacketKey; }
  uint8_t mark() const { return scan; }
};

inline KeyEvent decode_key(uintptr_t wparam, intptr_t lparam) {
  const uint32_t data = static_cast<uint32_t>(lparam);
  KeyEvent e{};
  e.vk = static_cast<uint32_t>(wparam);
  e.scan = static_cast<uint8_t>(data >> 16);
  e.up = (data & 0x80000000u) != 0;
  e.extended = (data & (1u << 24)) != 0;
  e.was_down = (data & (1u << 30)) != 0;
  e.lparam = data;
  return e;
}

inline bool is_modifier_key(uint32_t vk) {
  constexpr uint32_t kLWin = 0x5B, kRWin = 0x5C, kCapital = 0x14, kNumLock = 0x90, kScroll = 0x91;
  return (vk >= vk::kShift && vk <= vk::kMenu) || (vk >= vk::kLShift && vk <= vk::kRMenu) ||
         vk == kLWin || vk == kRWin || vk == kCapital || vk == kNumLock || vk == kScroll;
}

}  // namespace wordlark
