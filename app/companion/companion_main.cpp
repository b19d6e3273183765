// wordlark64.exe: installs the 64-bit hook library's hooks and keeps them
// while the 32-bit application runs, so that 64-bit programs are completed
// in their own processes. It has no window. The application starts it as
//
//   wordlark64.exe --parent HANDLE --stop HANDLE
//
// with two handles it inherits, in decimal: the application's process
// (SYNCHRONIZE access) and an event the application sets to ask it to end.
// Exit codes: 0 asked to end, or the application ended; 1 waiting failed;
// 2 bad arguments; 3 the library, one of its exports or its hooks missing.
// While it runs its main thread owns the mutex kRunningMutex, which the
// installer waits for before it replaces the files.
//
// The system calls a hook installed by this thread in this thread for the
// programs of the other bitness, while it waits: the main thread does
// nothing but wait and pump messages, and must never block.
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/keyhook_api.h"

namespace {

enum ExitCode : int { kDone = 0, kWaitFailed = 1, kBadArguments = 2, kNoHooks = 3 };

// Owned from the start to the end of the process: whoever waits for it
// (installer/wordlark.nsi) gets it once this program and its hold on its
// files are gone. In the session's own namespace, as the application's data.
constexpr wchar_t kRunningMutex[] = L"Local\\wordlark64_companion";

// How long words held back in 64-bit programs get to arrive where they were
// typed when the application asks for the end, before the hooks go.
constexpr uint32_t kDeliverHeldMs = 700;

// An inherited handle's value as the parent wrote it. Handle values are
// small positive numbers; anything else (the pseudo-handles -1 and -2 among
// them, which would name this process and thread) is refused. Null: none.
HANDLE parse_handle(const char* text) {
  if (!text || *text < '0' || *text > '9') return nullptr;
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (errno != 0 || *end != '\0' || value == 0 || value > 0x7FFFFFFFull) return nullptr;
  // Only the low 32 bits of a handle are significant between the two
  // bitnesses; a 32-bit process's value widens with its sign.
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(static_cast<int32_t>(value)));
}

// A handle this process may wait on: an inherited one the parent named.
bool waitable(HANDLE h) { return h && WaitForSingleObject(h, 0) != WAIT_FAILED; }

bool read_arguments(int argc, char** argv, HANDLE* parent, HANDLE* stop) {
  *parent = nullptr;
  *stop = nullptr;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return false;
    HANDLE* slot = nullptr;
    if (std::strcmp(argv[i], "--parent") == 0)
      slot = parent;
    else if (std::strcmp(argv[i], "--stop") == 0)
      slot = stop;
    if (!slot || *slot) return false;  // unknown, or given twice
    *slot = parse_handle(argv[i + 1]);
    if (!*slot) return false;
  }
  return *parent && *stop && *parent != *stop && waitable(*parent) && waitable(*stop);
}

// The hook library from this program's own folder, by its full path: never
// one found on the search path.
HMODULE load_library() {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return nullptr;
  path.resize(n);
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return nullptr;
  path.resize(slash + 1);
  path += WORDLARK_KEYHOOK_FILE;
  // Its own imports (system libraries) are looked for beside it, not in the
  // current folder.
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename Fn>
Fn find_export(HMODULE library, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

int run(HANDLE parent, HANDLE stop, wordlark::StartHooksFn stop_hooks,
        wordlark::DeliverHeldFn deliver_held) {
  // The stop event first: when both are set, held words still go in.
  const HANDLE waits[2] = {stop, parent};
  for (;;) {
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(2, waits, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0) {
      deliver_held(kDeliverHeldMs);
      stop_hooks();
      return kDone;
    }
    if (woke == WAIT_OBJECT_0 + 1) {
      // The application is gone (ended or killed): nobody shows the popups
      // any more, so nothing is held back from now on.
      stop_hooks();
      return kDone;
    }
    if (woke != WAIT_OBJECT_0 + 2) {
      stop_hooks();
      return kWaitFailed;
    }
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        deliver_held(kDeliverHeldMs);
        stop_hooks();
        return kDone;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // A library that cannot be loaded is told by the exit code, not by a
  // dialog on the user's desktop.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The current folder is no place to look for libraries.
  SetDllDirectoryW(L"");

  HANDLE parent = nullptr;
  HANDLE stop = nullptr;
  if (!read_arguments(__argc, __argv, &parent, &stop)) return kBadArguments;
  // Released by the system at the end, however the process ends.
  CreateMutexW(nullptr, TRUE, kRunningMutex);

  HMODULE library = load_library();
  if (!library) return kNoHooks;
  const auto start_hooks = find_export<wordlark::StartHooksFn>(library, "wlkh_start_hooks");
  const auto stop_hooks = find_export<wordlark::StartHooksFn>(library, "wlkh_stop_hooks");
  const auto deliver_held = find_export<wordlark::DeliverHeldFn>(library, "wlkh_deliver_held");
  if (!start_hooks || !stop_hooks || !deliver_held || start_hooks() == 0) return kNoHooks;

  return run(parent, stop, stop_hooks, deliver_held);
}
