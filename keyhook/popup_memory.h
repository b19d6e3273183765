// What a process remembers of the popups between two refreshes, so that a
// refresh writes and sends only what changed, and the exchange buffers it
// keeps mapped for that.
#pragma once

#include <cstdint>
#include <string>

#include "common/hook_data.h"
#include "common/popup_place.h"
#include "keyhook/desktop.h"

namespace wordlark {

// The popups whose placement decides whether their paint goes again.
enum PlacedPopup { kPlacedComp, kPlacedCand, kPlacedCount };

struct PopupMemory {
  // Off: every refresh maps, writes and sends everything afresh,
  // each buffer made at its exact size for its one message.
  bool savings = true;

  // The buffers, mapped at kExchangeBufferMax on first use and kept until
  // the library leaves the process; `used` bytes of each hold content.
  SharedBlock buffers[kBufferCount];
  uint32_t used[kBufferCount] = {};
  // A paint message for the buffer went out without a wait after it: the
  // application may not have read the buffer yet, so it is not written
  // again before the application says it has read the paint of serial
  // `sent`, or a message that waits has gone after it.
  bool unread[kBufferCount] = {};
  uint32_t sent[kBufferCount] = {};

  // The rest holds while `known` and the shared popup epoch is `epoch`:
  // nobody else showed or hid anything since this process did.
  bool known = false;
  uint32_t epoch = 0;
  // The placements the last paints of the composition and the candidates
  // carried (the application puts each popup where its paint says).
  bool placed[kPlacedCount] = {};
  PopupPlace places[kPlacedCount];
  bool comp_shown = false, cand_shown = false, tips_shown = false;
  std::string comp_bytes, cand_bytes;  // the buffers as last painted
  bool index_sent = false;
  uintptr_t index = 0;
  intptr_t count = 0;

  // The DPI the popups' texts were last measured at (they are painted at it).
  uint32_t painted_dpi = 0;

  // The caret's monitor, asked again when the caret leaves it or the shared
  // display serial moves.
  bool monitor_known = false;
  uint32_t monitor_serial = 0;
  MonitorArea monitor{};
};

// Forgets what the popups were taken to show (not the buffers nor the monitor).
inline void forget_shown(PopupMemory* m) {
  for (bool& p : m->placed) p = false;
  m->comp_shown = m->cand_shown = m->tips_shown = false;
  m->comp_bytes.clear();
  m->cand_bytes.clear();
  m->index_sent = false;
}

}  // namespace wordlark
