// The application's side of the popups: the hook library's display
// messages turned into what each popup shows and where, kept as a plain
// record, and into what the window system is asked to do about it. The
// windows are reached through a PopupSurface, the exchange buffers and the
// library's placement records through an ExchangeSource, so the real
// application, the end-to-end stand-in and the simulated one share it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/waiting_hides.h"
#include "common/hook_data.h"
#include "common/popup_place.h"

namespace wordlark {

// The popups as the protocol numbers them: composition, candidates, tips.
constexpr int kCompPopupIndex = 0;
constexpr int kCandPopupIndex = 1;
constexpr int kFirstTipPopupIndex = 2;
constexpr int kPopupWindowCount = 2 + kTipCount;

// One popup window as the application last left it.
struct PopupWindow {
  bool visible = false;
  bool placed = false;  // `place` was set by a paint
  PopupPlace place;
  uint32_t dpi = 0;  // the font of the last paint (0: the system's own)
};

// What the popups show. A hidden popup keeps its last content, as a hidden
// window does.
struct PopupsShown {
  PopupWindow windows[kPopupWindowCount];
  std::string typed, rest;        // the composition: typed text, then the candidate's rest
  std::vector<std::string> rows;  // the candidate page, "" for a row without text
  int32_t selected_row = -1;
  std::string title;              // the candidate popup's title line
  std::string tips[kTipCount];    // "" where a row has no tip
  int32_t tip_selected_row = -1;
};

// The window system's side, as the application has it.
class PopupSurface {
 public:
  // Shows the popup on top, not activated, at `place` (physical pixels).
  // `moved`: the place is not the one set last (or none was set yet).
  virtual void place(int popup, const PopupPlace& place, bool moved) = 0;
  virtual void hide(int popup) = 0;
  // Draws what `shown` holds for the popup, placed and shown already.
  virtual void draw(int popup, const PopupsShown& shown) = 0;
  // A paint message was taken: `drawn` false when its buffer or placement
  // was missing or unreadable (nothing was drawn). The library is told
  // that the paint of `serial` was read.
  virtual void paint_taken(BufferRole buffer, uint32_t serial, bool drawn) = 0;
  // The library is told that the application hid the popups on its own,
  // or that the display may have changed.
  virtual void tell_popups_hidden() = 0;
  virtual void tell_display_changed() = 0;
  // Hides wait for a paste: hides_due() is to come this long after at the
  // latest.
  virtual void hides_timer(uint32_t ms) { (void)ms; }

 protected:
  ~PopupSurface() = default;
};

// What the library wrote for the application to read.
class ExchangeSource {
 public:
  // The exchange buffer's readable bytes; false while it does not exist.
  virtual bool buffer(BufferRole role, const uint8_t** data, uint32_t* size) = 0;
  // The shared record holding the placements and the settings; null when
  // there is none.
  virtual const HookData* shared() = 0;

 protected:
  ~ExchangeSource() = default;
};

enum class HidesWait { for_paste, never };

// A placement no popup can have: not positive, or beyond any screen.
bool placement_usable(const PopupPlace& p);

class PopupProtocol {
 public:
  PopupProtocol(ExchangeSource& source, PopupSurface& surface, HidesWait wait);
  PopupProtocol(const PopupProtocol&) = delete;
  PopupProtocol& operator=(const PopupProtocol&) = delete;

  // A display message (paints, hides, the candidate index); false, and
  // nothing done, for any other.
  bool take(uint32_t msg, uintptr_t wparam, intptr_t lparam);
  // The hides that waited for a paste, now (it is done, or the while is over).
  void hides_due();
  bool hides_waiting() const { return waiting_.any(); }
  // Every popup hidden by the application on its own, and the library told.
  void hide_all();
  // The display's size, work area or DPI may have changed.
  void display_changed() { surface_.tell_display_changed(); }

  const PopupsShown& shown() const { return shown_; }

 private:
  bool paint_comp(uint32_t dpi);
  bool paint_cand(uint32_t dpi);
  bool paint_tips(uint32_t dpi);
  void show(int popup, const PopupPlace& place, uint32_t dpi);
  void hide(int popup);
  void hide_set(const PopupSet& set);

  ExchangeSource& source_;
  PopupSurface& surface_;
  HidesWait wait_;
  PopupSet waiting_;
  PopupsShown shown_;
  uint32_t index_ = 0, count_ = 0;
};

}  // namespace wordlark
