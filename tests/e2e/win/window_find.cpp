/*
 * Locates windows of other processes and reads their text. A caller turns an argument into a
 * WindowName with parse_window, gets the top-level window from find_window, and can pass that
 * handle to find_control to reach a descendant. Failed searches give a null handle.
 */
#include "window_find.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace e2e {

WindowName parse_window(const char* arg) {
  static const char kClassPrefix[] = "class:";
  if (std::strncmp(arg, kClassPrefix, sizeof kClassPrefix - 1) == 0)
    return {arg + sizeof kClassPrefix - 1, ""};
  return {"", arg};
}

HWND find_window(const WindowName& name, bool visible_only) {
  const char* cls = name.cls.empty() ? nullptr : name.cls.c_str();
  const char* title = name.cls.empty() ? name.title.c_str() : nullptr;
  HWND w = nullptr;
  // Passing the last window back in resumes the search after it, so hidden matches are skipped.
  while ((w = FindWindowExA(nullptr, w, cls, title)) != nullptr)
    if (!visible_only || IsWindowVisible(w)) return w;
  return nullptr;
}

namespace {

struct ControlSearch {
  int id;           // by identifier when no class is given
  std::string cls;  // else the left-th descendant of this class
  int left;
  HWND found;
};

// Returning FALSE stops EnumChildWindows at the match; TRUE moves on to the next descendant.
BOOL CALLBACK match_control(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<ControlSearch*>(p);
  if (s->cls.empty()) {
    if (GetDlgCtrlID(w) == s->id && IsWindowVisible(w)) {
      s->found = w;
      return FALSE;
    }
    return TRUE;
  }
  char cls[128] = {};
  // The countdown is reached only when the class matches, ignoring case: for "Edit#2", left goes
  // 2, 1, 0 and the second Edit is taken.
  if (GetClassNameA(w, cls, sizeof cls) > 0 && lstrcmpiA(cls, s->cls.c_str()) == 0 &&
      --s->left == 0) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

bool is_number(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

}  // namespace

HWND find_control(HWND top, const char* arg) {
  ControlSearch s{0, "", 1, nullptr};
  if (is_number(arg)) {
    s.id = std::atoi(arg);
  } else {
    s.cls = arg;
    const size_t hash = s.cls.find('#');
    if (hash != std::string::npos) {
      s.left = std::atoi(s.cls.c_str() + hash + 1);
      s.cls.resize(hash);
      // A count that is zero or not a number is refused, as the countdown starting there would not
      // stop at the first matches.
      if (s.left < 1) return nullptr;
    }
  }
  EnumChildWindows(top, match_control, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

bool window_text(HWND w, std::string* out) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutA(w, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &len)) return false;
  // WM_GETTEXT counts the terminating zero in the buffer size but not in its result, hence the
  // extra byte here and the trim below.
  std::string buf(static_cast<size_t>(len) + 1, '\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(w, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(&buf[0]),
                           SMTO_ABORTIFHUNG, 2000, &got))
    return false;
  buf.resize(static_cast<size_t>(got));
  *out = buf;
  return true;
}

std::string rect_text(const RECT& r) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%ld %ld %ld %ld", r.left, r.top, r.right, r.bottom);
  return buf;
}

}  // namespace e2e
