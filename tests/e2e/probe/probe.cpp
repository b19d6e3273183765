// wordlark_probe.exe: reads the text of an edit control in another
// program's window, for the end-to-end harness.
//
//   wordlark_probe (--title T | --class C) [--index N] [--edit-class E] [--out FILE]
//                  [--expect TEXT [--timeout MS]] [--close]
//
// Without --expect it prints the text once. With --expect it polls until
// the text equals TEXT (exit 0) or the timeout ends (exit 1, printing the
// last text seen). --close posts WM_CLOSE to the window instead.
// --edit-class names the text control's class (default "Edit"), found
// among all the window's descendants (WordPad's "RichEdit20W" lies deeper).
// Exit 2: the window or the edit was not found (within the timeout).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Options {
  const char* title = nullptr;
  const char* cls = nullptr;
  int index = 1;
  const char* out = nullptr;
  const char* edit_class = "Edit";
  const char* expect = nullptr;
  DWORD timeout_ms = 10000;
  bool close = false;
};

struct EditSearch {
  const char* cls;
  int left;  // matches still to skip
  HWND found;
};

BOOL CALLBACK match_edit(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<EditSearch*>(lp);
  char cls[64] = {};
  if (GetClassNameA(w, cls, sizeof cls) > 0 && lstrcmpiA(cls, s->cls) == 0 && --s->left == 0) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

HWND find_edit(HWND top, int index, const char* cls) {
  EditSearch s{cls, index, nullptr};
  EnumChildWindows(top, match_edit, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

bool read_text(HWND edit, std::string* out) {
  DWORD_PTR len = 0;
  if (!SendMessageTimeoutA(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &len))
    return false;
  std::string buf(static_cast<size_t>(len) + 1, '\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutA(edit, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(&buf[0]),
                           SMTO_ABORTIFHUNG, 2000, &got))
    return false;
  buf.resize(static_cast<size_t>(got));
  *out = buf;
  return true;
}

void emit(const Options& o, const std::string& text) {
  FILE* f = o.out ? std::fopen(o.out, "wb") : stdout;
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  if (f == stdout)
    std::fflush(f);
  else
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--title" && has_value) o.title = argv[++i];
    else if (a == "--class" && has_value) o.cls = argv[++i];
    else if (a == "--index" && has_value) o.index = std::atoi(argv[++i]);
    else if (a == "--out" && has_value) o.out = argv[++i];
    else if (a == "--edit-class" && has_value) o.edit_class = argv[++i];
    else if (a == "--expect" && has_value) o.expect = argv[++i];
    else if (a == "--timeout" && has_value) o.timeout_ms = static_cast<DWORD>(std::atol(argv[++i]));
    else if (a == "--close") o.close = true;
    else {
      std::fprintf(stderr, "wordlark_probe: bad option %s\n", a.c_str());
      return 2;
    }
  }
  if ((!o.title && !o.cls) || o.index < 1) {
    std::fprintf(stderr, "wordlark_probe: --title or --class needed\n");
    return 2;
  }

  const DWORD start = GetTickCount();
  auto expired = [&] { return GetTickCount() - start >= o.timeout_ms; };
  std::string text;
  bool seen = false;
  for (;;) {
    HWND top = FindWindowA(o.cls, o.title);
    if (top && o.close) {
      PostMessageA(top, WM_CLOSE, 0, 0);
      return 0;
    }
    HWND edit = top ? find_edit(top, o.index, o.edit_class) : nullptr;
    if (edit && read_text(edit, &text)) {
      seen = true;
      if (!o.expect || text == o.expect) {
        emit(o, text);
        return 0;
      }
    }
    // Without --expect a missing window is reported at once.
    if ((!o.expect && !o.close) || expired()) break;
    Sleep(50);
  }
  if (!seen) {
    std::fprintf(stderr, "wordlark_probe: no window or edit found\n");
    return 2;
  }
  emit(o, text);
  return 1;
}
