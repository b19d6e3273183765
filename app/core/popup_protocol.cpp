#include "app/core/popup_protocol.h"

#include "common/cand_title.h"
#include "common/exchange_layout.h"
#include "common/messages.h"

namespace wordlark {
namespace {

// Far beyond any screen: a record that says more was not written by a library.
constexpr int32_t kLargestSide = 1 << 15;
constexpr int32_t kFarthest = 1 << 20;

std::string text_of(const TextSpan& s) { return s.text ? std::string(s.text, s.len) : std::string(); }

bool is_display_message(uint32_t msg) {
  switch (msg) {
    case WM_COMP_PAINT: case WM_COMP_HIDE: case WM_CAND_PAINT: case WM_CAND_HIDE:
    case WM_CAND_INDEX: case WM_CANDTIP_PAINT: case WM_CANDTIP_HIDE:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool placement_usable(const PopupPlace& p) {
  return p.width > 0 && p.height > 0 && p.width <= kLargestSide && p.height <= kLargestSide &&
         p.left > -kFarthest && p.left < kFarthest && p.top > -kFarthest && p.top < kFarthest;
}

PopupProtocol::PopupProtocol(ExchangeSource& source, PopupSurface& surface, HidesWait wait)
    : source_(source), surface_(surface), wait_(wait) {}

bool PopupProtocol::take(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
  if (!is_display_message(msg)) return false;
  if (wait_ == HidesWait::for_paste) {
    PopupSet due;
    if (take_display_message(waiting_, msg, wparam, &due)) {
      surface_.hides_timer(kHidesAtTheLatestMs);
      return true;
    }
    hide_set(due);
  }
  // A paint's wParam is the DPI its text was measured at, its lParam the
  // serial the library waits to see read.
  const uint32_t dpi = static_cast<uint32_t>(wparam);
  const uint32_t serial = static_cast<uint32_t>(lparam);
  switch (msg) {
    case WM_COMP_PAINT: {
      const bool drawn = paint_comp(dpi);
      surface_.paint_taken(kCompBuffer, serial, drawn);
      break;
    }
    case WM_CAND_PAINT: {
      const bool drawn = paint_cand(dpi);
      surface_.paint_taken(kCandBuffer, serial, drawn);
      break;
    }
    case WM_CANDTIP_PAINT: {
      const bool drawn = paint_tips(dpi);
      surface_.paint_taken(kTipBuffer, serial, drawn);
      break;
    }
    case WM_COMP_HIDE: hide(kCompPopupIndex); break;
    case WM_CAND_HIDE: hide(kCandPopupIndex); break;
    case WM_CANDTIP_HIDE:
      for (int i = 0; i < kTipCount; ++i) hide(kFirstTipPopupIndex + i);
      break;
    case WM_CAND_INDEX: {
      index_ = static_cast<uint32_t>(wparam);
      count_ = static_cast<uint32_t>(lparam);
      const HookData* s = source_.shared();
      shown_.title = cand_title_text(s ? s->config.choose_by_function_keys : 0, index_, count_);
      break;
    }
    default:
      break;
  }
  return true;
}

void PopupProtocol::hides_due() {
  surface_.hides_timer(0);
  hide_set(take_waiting_hides(waiting_));
}

void PopupProtocol::hide_all() {
  // The library remembers what it showed last; it must not take these
  // popups for still shown.
  surface_.tell_popups_hidden();
  waiting_ = PopupSet{};
  for (int i = 0; i < kPopupWindowCount; ++i) hide(i);
}

// Each paint reads its buffer and its placement, both written by the
// library before it sent the paint and not written again before the
// application has said it read them (or has answered a message sent after).
bool PopupProtocol::paint_comp(uint32_t dpi) {
  const HookData* s = source_.shared();
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  CompView v;
  if (!s || !source_.buffer(kCompBuffer, &data, &size) || !comp_buffer_read(data, size, &v))
    return false;
  const PopupPlace place = place_of(s->comp_placement);
  if (!placement_usable(place)) return false;
  shown_.typed = text_of(v.typed);
  shown_.rest = text_of(v.rest);
  show(kCompPopupIndex, place, dpi);
  return true;
}

bool PopupProtocol::paint_cand(uint32_t dpi) {
  const HookData* s = source_.shared();
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  RowsView v;
  if (!s || !source_.buffer(kCandBuffer, &data, &size) || !rows_buffer_read(data, size, &v))
    return false;
  const PopupPlace place = place_of(s->cand_placement);
  if (!placement_usable(place)) return false;
  shown_.rows.clear();
  for (int32_t r = 0; r < v.row_count; ++r) shown_.rows.push_back(text_of(v.rows[r]));
  shown_.selected_row = v.selected_row;
  show(kCandPopupIndex, place, dpi);
  return true;
}

// One paint for every row: a row with a tip is shown at its own
// placement, the others are hidden.
bool PopupProtocol::paint_tips(uint32_t dpi) {
  const HookData* s = source_.shared();
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  RowsView v;
  if (!s || !source_.buffer(kTipBuffer, &data, &size) || !rows_buffer_read(data, size, &v))
    return false;
  PopupPlace places[kTipCount];
  for (int r = 0; r < v.row_count; ++r) {
    if (v.rows[r].len == 0) continue;
    places[r] = place_of(s->tip_placement[r]);
    if (!placement_usable(places[r])) return false;
  }
  shown_.tip_selected_row = v.selected_row;
  for (int r = 0; r < kTipCount; ++r) {
    const bool has_tip = r < v.row_count && v.rows[r].len != 0;
    shown_.tips[r] = has_tip ? text_of(v.rows[r]) : std::string();
    if (has_tip)
      show(kFirstTipPopupIndex + r, places[r], dpi);
    else
      hide(kFirstTipPopupIndex + r);
  }
  return true;
}

void PopupProtocol::show(int popup, const PopupPlace& place, uint32_t dpi) {
  PopupWindow& w = shown_.windows[popup];
  const bool moved = !w.placed || w.place != place;
  w.visible = w.placed = true;
  w.place = place;
  w.dpi = dpi;
  surface_.place(popup, place, moved);
  surface_.draw(popup, shown_);
}

void PopupProtocol::hide(int popup) {
  PopupWindow& w = shown_.windows[popup];
  if (!w.visible) return;
  w.visible = false;
  surface_.hide(popup);
}

void PopupProtocol::hide_set(const PopupSet& set) {
  if (set.comp) hide(kCompPopupIndex);
  if (set.cand) hide(kCandPopupIndex);
  if (set.tips)
    for (int i = 0; i < kTipCount; ++i) hide(kFirstTipPopupIndex + i);
}

}  // namespace wordlark
