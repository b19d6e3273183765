// What reaches the screen, seen from outside the programs: XDamage on every
// top-level window of the display (Wine draws a child window into its
// top-level's X window), and keys sent with XTest.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace wordlark::latency {

// Microseconds on the monotonic clock.
int64_t now_us();

struct Box {
  int x = 0, y = 0, w = 0, h = 0;  // root coordinates
  bool contains(const Box& o) const {
    return o.x >= x && o.y >= y && o.x + o.w <= x + w && o.y + o.h <= y + h;
  }
};

// Which window a damage report came from.
enum class Source { target, popup, other };

struct ScreenChange {
  Source source = Source::other;
  Box area;  // root coordinates
  int64_t at_us = 0;
};

class DamageWatch {
 public:
  // Opens $DISPLAY; false when it or one of the extensions is missing.
  bool open();
  ~DamageWatch();

  // The program typed into: its top-level X window. Top-level windows
  // without a title are taken for popups; the others (the toolbar) count
  // as neither.
  void set_target(Window target) { target_ = target; }

  // Presses (or releases) the key of this keysym, and waits until the
  // server has taken it.
  void key(KeySym sym, bool press);

  // The next damage report, waiting until deadline_us; false at the deadline.
  bool next(int64_t deadline_us, ScreenChange* out);
  // Takes every report until none comes for quiet_us (at most until
  // limit_us): the screen has settled. False when it never settled.
  bool settle(int64_t quiet_us, int64_t limit_us);

  // The rectangles of the popups mapped now, in root coordinates.
  std::vector<Box> visible_popups();

 private:
  void watch(Window w);
  void watch_tree();
  Source source_of(Window top);
  Window top_of(Window w);
  bool take(const XEvent& e, ScreenChange* out);

  Display* dpy_ = nullptr;
  int damage_event_ = 0, damage_error_ = 0;
  Window root_ = 0, target_ = 0;
  std::map<Window, ::Damage> damages_;   // every watched window
  std::map<Window, Window> top_;         // watched window -> its top-level window
  std::map<Window, Source> sources_;     // top-level window -> what it is
};

}  // namespace wordlark::latency
