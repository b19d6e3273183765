// The desktop seam's screen: its two kinds of coordinates, the monitors
// and the metrics the popups' frames are made of.
#pragma once

#include <cstdint>

namespace wordlark {

// System metrics used for popup borders.
enum class Metric { cx_edge, cy_edge, cx_dlgframe, cy_dlgframe };

struct Point {
  int32_t x, y;
};
struct Size {
  int32_t cx, cy;
};
struct Rect {
  int32_t left, top, right, bottom;
};

// The monitor a point is on, in physical pixels: all of it, the part that
// windows may use (without the taskbar), and its DPI (96 at 100 %).
struct MonitorArea {
  Rect area;
  Rect work;
  uint32_t dpi;
};

class ScreenGeometry {
 public:
  // Screen coordinates come in two kinds: the thread's own (a program that
  // is not DPI aware sees a 150 % monitor as if it were 100 %) and the
  // physical pixels the application's popups live in. Between begin and
  // end the thread takes physical pixels; end restores what begin returned.
  // Nothing that can run the thread's own code (a sent message) goes
  // between them.
  virtual intptr_t physical_pixels_begin() { return 0; }
  virtual void physical_pixels_end(intptr_t previous) {}
  // A point in the thread's own coordinates as physical pixels (asked
  // outside physical pixels: the thread's own kind is what converts).
  virtual bool to_physical(Point* p) { return true; }
  // The monitor nearest the point (asked in physical pixels).
  virtual bool monitor_at(Point p, MonitorArea* out) = 0;
  // A system metric at this DPI.
  virtual int32_t system_metric(Metric m, uint32_t dpi) = 0;

 protected:
  ~ScreenGeometry() = default;
};

}  // namespace wordlark
