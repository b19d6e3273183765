// The desktop seam's DPI side: physical pixels for the popups, the caret's
// monitor, and the popups' font in the measuring device context.
#include "keyhook/win32/dpi.h"
#include "keyhook/win32/win32_desktop.h"

namespace wordlark {

intptr_t Win32Desktop::physical_pixels_begin() {
  return reinterpret_cast<intptr_t>(dpi::enter_physical());
}

void Win32Desktop::physical_pixels_end(intptr_t previous) {
  dpi::leave(reinterpret_cast<void*>(previous));
}

bool Win32Desktop::to_physical(Point* p) {
  // A per-monitor aware thread (Wordlark's own, standing in for another
  // program's) sees physical pixels already. Otherwise the point is in the
  // kind of coordinates the thread's windows have, and the foreground
  // window, the one typed into, converts it.
  if (dpi::thread_per_monitor()) return true;
  POINT pt{p->x, p->y};
  dpi::logical_to_physical(GetForegroundWindow(), &pt);
  p->x = pt.x;
  p->y = pt.y;
  return true;
}

bool Win32Desktop::monitor_at(Point p, MonitorArea* out) {
  HMONITOR monitor = MonitorFromPoint(POINT{p.x, p.y}, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  if (!monitor || !GetMonitorInfoA(monitor, &info)) return false;
  out->area = Rect{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right,
                   info.rcMonitor.bottom};
  out->work = Rect{info.rcWork.left, info.rcWork.top, info.rcWork.right, info.rcWork.bottom};
  out->dpi = dpi::monitor_dpi(monitor);
  return true;
}

void Win32Desktop::select_popup_font(HDC dc, uint32_t at_dpi) {
  if (dc == measure_dc_) {
    if (measure_dpi_ == at_dpi) return;
    HFONT font = dpi::make_popup_font(at_dpi);
    SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    if (measure_font_) DeleteObject(measure_font_);
    measure_font_ = font;
    measure_dpi_ = at_dpi;
    return;
  }
  if (HFONT font = dpi::make_popup_font(at_dpi)) SelectObject(dc, font);
}

void Win32Desktop::drop_popup_font(HDC dc) {
  HGDIOBJ had = SelectObject(dc, GetStockObject(SYSTEM_FONT));
  if (had && had != GetStockObject(SYSTEM_FONT)) DeleteObject(had);
}

}  // namespace wordlark
