/*
 * Turns the X server's damage events into timed screen changes, each with a source and a rectangle
 * in root coordinates. open() connects and walks the window tree, and from then on take() adds new
 * windows as their creation is announced. Events are read in next(), which settle() calls
 * repeatedly to wait for a quiet screen. The window maps are shared by the watching, classifying
 * and popup-listing code. open() must succeed before keys are sent or changes awaited.
 */
#include "bench/latency/damage_watch.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <ctime>

namespace wordlark::latency {

int64_t now_us() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

namespace {
// A window may go between our asking and the server's answer.
int ignore_errors(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool DamageWatch::open() {
  dpy_ = XOpenDisplay(nullptr);
  if (!dpy_) return false;
  int ev = 0, err = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy_, &ev, &err, &major, &minor)) return false;
  if (!XDamageQueryExtension(dpy_, &damage_event_, &damage_error_)) return false;
  // Xlib's default handler ends the program on a protocol error, so a single vanished window would
  // stop a measurement. The handler applies to the whole process.
  XSetErrorHandler(ignore_errors);
  root_ = DefaultRootWindow(dpy_);
  watch_tree();
  XSync(dpy_, False);
  return true;
}

DamageWatch::~DamageWatch() {
  if (!dpy_) return;
  for (auto& [w, d] : damages_) XDamageDestroy(dpy_, d);
  XCloseDisplay(dpy_);
}

// Watches w and, by recursion, everything below it. Events are selected before the children are
// queried, so a child created in between is still announced; one found both ways stops at the
// damages_ check.
void DamageWatch::watch(Window w) {
  if (damages_.count(w)) return;
  // New windows below this one are watched as they come.
  XSelectInput(dpy_, w, SubstructureNotifyMask);
  damages_[w] = XDamageCreate(dpy_, w, XDamageReportRawRectangles);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(dpy_, w, &root, &parent, &children, &n)) {
    for (unsigned i = 0; i < n; ++i) watch(children[i]);
    if (children) XFree(children);
  }
}

void DamageWatch::watch_tree() {
  XSelectInput(dpy_, root_, SubstructureNotifyMask);
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(dpy_, root_, &root, &parent, &children, &n)) return;
  for (unsigned i = 0; i < n; ++i) watch(children[i]);
  if (children) XFree(children);
}

Window DamageWatch::top_of(Window w) {
  auto it = top_.find(w);
  if (it != top_.end()) return it->second;
  Window at = w;
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy_, at, &root, &parent, &children, &n)) break;
    if (children) XFree(children);
    if (parent == root_ || parent == 0) break;
    at = parent;
  }
  top_[w] = at;
  return at;
}

// The first answer is cached, so a title given to the window later does not change its class. An
// empty title counts as none.
Source DamageWatch::source_of(Window top) {
  if (top == target_) return Source::target;
  auto it = sources_.find(top);
  if (it != sources_.end()) return it->second;
  char* name = nullptr;
  const bool named = XFetchName(dpy_, top, &name) && name && name[0];
  if (name) XFree(name);
  const Source s = named ? Source::other : Source::popup;
  sources_[top] = s;
  return s;
}

bool DamageWatch::take(const XEvent& e, ScreenChange* out) {
  if (e.type == CreateNotify) {
    watch(e.xcreatewindow.window);
    return false;
  }
  if (e.type != damage_event_ + XDamageNotify) return false;
  const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
  const Window top = top_of(d.drawable);
  out->source = source_of(top);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(dpy_, d.drawable, root_, d.area.x, d.area.y, &x, &y, &child);
  out->area = Box{x, y, d.area.width, d.area.height};
  return true;
}

void DamageWatch::key(KeySym sym, bool press) {
  XTestFakeKeyEvent(dpy_, XKeysymToKeycode(dpy_, sym), press ? True : False, CurrentTime);
  XSync(dpy_, False);
}

bool DamageWatch::next(int64_t deadline_us, ScreenChange* out) {
  for (;;) {
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      // Taken before take(), whose round trips to the server would otherwise be added to the
      // measured time.
      const int64_t at = now_us();
      if (take(e, out)) {
        out->at_us = at;
        return true;
      }
    }
    const int64_t left = deadline_us - now_us();
    if (left <= 0) return false;
    pollfd p{ConnectionNumber(dpy_), POLLIN, 0};
    // Rounds up to whole milliseconds: 1500 us left waits 2 ms, and 1 us waits 1 ms rather than 0,
    // which would spin.
    poll(&p, 1, static_cast<int>((left + 999) / 1000));
  }
}

bool DamageWatch::settle(int64_t quiet_us, int64_t limit_us) {
  const int64_t limit = now_us() + limit_us;
  ScreenChange d;
  for (;;) {
    const int64_t quiet_until = now_us() + quiet_us;
    // Gives up once a full quiet period no longer fits: with 40000 and 3000000, a change after
    // about 2960000 us ends it.
    if (quiet_until > limit) return false;
    if (!next(quiet_until, &d)) return true;
  }
}

std::vector<Box> DamageWatch::visible_popups() {
  std::vector<Box> out;
  for (auto& [w, d] : damages_) {
    // damages_ also holds child windows, which are skipped here.
    if (top_of(w) != w || source_of(w) != Source::popup) continue;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a) || a.map_state != IsViewable) continue;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy_, w, root_, 0, 0, &x, &y, &child);
    out.push_back(Box{x, y, a.width + 2 * a.border_width, a.height + 2 * a.border_width});
  }
  return out;
}

}  // namespace wordlark::latency
