#include "app/win32/companion.h"

#include <windows.h>

#include <string>

#include "app/win32/wait_answering.h"

namespace wordlark {
namespace {

constexpr wchar_t kCompanionFile[] = L"wordlark64.exe";
constexpr DWORD kFirstDelayMs = 1000;
constexpr DWORD kLongestDelayMs = 30000;
// A companion that ran this long was not failing at its start: after its
// end the next one starts after the shortest delay again.
constexpr DWORD kSteadyMs = 60000;
// After TerminateProcess: the hooks are gone only once the process is.
constexpr DWORD kTerminateWaitMs = 2000;

struct Companion {
  bool wanted = false;  // 64-bit Windows, and the file was there
  std::wstring exe;     // its full path
  HANDLE process = nullptr;
  HANDLE stop = nullptr;  // our copy of the event it waits on
  HANDLE job = nullptr;   // ends it with this process, however that ends
  DWORD pid = 0;
  DWORD started_at = 0;
  DWORD next_start_at = 0;  // while none runs
  DWORD delay = kFirstDelayMs;
};

Companion g;

void close_handle(HANDLE& h) {
  if (h) CloseHandle(h);
  h = nullptr;
}

template <typename Fn>
Fn kernel32_export(const char* name) {
  HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  return kernel32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(kernel32, name)))
                  : nullptr;
}

bool on_64_bit_windows() {
#if defined(_WIN64)
  return false;  // a 64-bit process installs 64-bit hooks itself
#else
  using IsWow64ProcessFn = BOOL(WINAPI*)(HANDLE, PBOOL);
  const auto is_wow64 = kernel32_export<IsWow64ProcessFn>("IsWow64Process");
  BOOL wow64 = FALSE;
  return is_wow64 && is_wow64(GetCurrentProcess(), &wow64) && wow64;
#endif
}

// This program's folder with a trailing backslash; empty when unknown.
std::wstring own_folder() {
  std::wstring path(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return {};
  path.resize(slash + 1);
  return path;
}

bool is_file(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

HANDLE make_job() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits))
    close_handle(job);
  return job;
}

// The child inherits exactly the handles given, where the system can say
// so (Vista and later; resolved at run time). Empty when it cannot: plain
// inheritance then, of every inheritable handle.
class InheritList {
 public:
  InheritList(HANDLE* handles, size_t count) {
    using InitFn = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD, PSIZE_T);
    using UpdateFn = BOOL(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST, DWORD, DWORD_PTR, PVOID, SIZE_T,
                                   PVOID, PSIZE_T);
    const auto init = kernel32_export<InitFn>("InitializeProcThreadAttributeList");
    const auto update = kernel32_export<UpdateFn>("UpdateProcThreadAttribute");
    delete_ = kernel32_export<DeleteFn>("DeleteProcThreadAttributeList");
    if (!init || !update || !delete_) return;
    SIZE_T size = 0;
    init(nullptr, 1, 0, &size);  // fails, saying the size
    if (size == 0) return;
    auto* list = static_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(HeapAlloc(GetProcessHeap(), 0, size));
    if (!list) return;
    if (!init(list, 1, 0, &size)) {
      HeapFree(GetProcessHeap(), 0, list);
      return;
    }
    list_ = list;
    if (!update(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles, count * sizeof(HANDLE),
                nullptr, nullptr))
      release();
  }
  ~InheritList() { release(); }
  InheritList(const InheritList&) = delete;
  InheritList& operator=(const InheritList&) = delete;

  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  using DeleteFn = VOID(WINAPI*)(LPPROC_THREAD_ATTRIBUTE_LIST);

  void release() {
    if (!list_) return;
    delete_(list_);
    HeapFree(GetProcessHeap(), 0, list_);
    list_ = nullptr;
  }

  DeleteFn delete_ = nullptr;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

bool create_suspended(const std::wstring& exe, std::wstring& command, HANDLE* inherit,
                      size_t count, PROCESS_INFORMATION* out) {
  const std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);
  STARTUPINFOEXW info{};
  info.StartupInfo.dwFlags = STARTF_FORCEOFFFEEDBACK;  // no busy pointer: it has no window
  InheritList list(inherit, count);
  if (list.get()) {
    info.StartupInfo.cb = sizeof info;
    info.lpAttributeList = list.get();
    if (CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE,
                       CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr, folder.c_str(),
                       &info.StartupInfo, out))
      return true;
  }
  // No list, or one the system refused.
  info.StartupInfo.cb = sizeof info.StartupInfo;
  info.lpAttributeList = nullptr;
  return CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                        nullptr, folder.c_str(), &info.StartupInfo, out) != FALSE;
}

bool launch() {
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE stop = CreateEventW(&inheritable, TRUE, FALSE, nullptr);
  HANDLE self = nullptr;
  if (!stop || !DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(),
                                &self, SYNCHRONIZE, TRUE, 0)) {
    close_handle(stop);
    return false;
  }
  // The path cannot hold a quote; the values are the handles the child
  // inherits, the same there.
  std::wstring command = L"\"" + g.exe + L"\" --parent " +
                         std::to_wstring(reinterpret_cast<uintptr_t>(self)) + L" --stop " +
                         std::to_wstring(reinterpret_cast<uintptr_t>(stop));
  HANDLE inherit[2] = {self, stop};
  PROCESS_INFORMATION child{};
  const bool created = create_suspended(g.exe, command, inherit, 2, &child);
  // The child has its own copies now. Ours of this process served only to
  // be inherited; the event is kept to be set, but no later child of this
  // process must inherit it.
  close_handle(self);
  if (!created) {
    close_handle(stop);
    return false;
  }
  SetHandleInformation(stop, HANDLE_FLAG_INHERIT, 0);
  // Without the job (say this process is in one that allows no other) the
  // companion still ends with this process: it waits on it.
  if (!g.job) g.job = make_job();
  if (g.job && !AssignProcessToJobObject(g.job, child.hProcess)) close_handle(g.job);
  if (ResumeThread(child.hThread) == static_cast<DWORD>(-1)) {
    TerminateProcess(child.hProcess, 1);
    WaitForSingleObject(child.hProcess, kTerminateWaitMs);
    close_handle(child.hThread);
    close_handle(child.hProcess);
    close_handle(stop);
    return false;
  }
  close_handle(child.hThread);
  g.process = child.hProcess;
  g.pid = child.dwProcessId;
  g.stop = stop;
  g.started_at = GetTickCount();
  return true;
}

void forget_process() {
  close_handle(g.process);
  close_handle(g.stop);
  g.pid = 0;
}

// The next start after the current delay, which then doubles.
void schedule_start(DWORD now) {
  g.next_start_at = now + g.delay;
  g.delay = g.delay >= kLongestDelayMs / 2 ? kLongestDelayMs : g.delay * 2;
}

}  // namespace

bool companion_start() {
  if (g.process) return true;
  if (!on_64_bit_windows()) return false;
  const std::wstring folder = own_folder();
  if (folder.empty() || !is_file(folder + kCompanionFile)) return false;
  g.exe = folder + kCompanionFile;
  g.wanted = true;
  g.delay = kFirstDelayMs;
  if (launch()) return true;
  schedule_start(GetTickCount());
  return false;
}

void companion_check() {
  if (!g.wanted) return;
  const DWORD now = GetTickCount();
  if (g.process) {
    if (WaitForSingleObject(g.process, 0) != WAIT_OBJECT_0) return;
    if (now - g.started_at >= kSteadyMs) g.delay = kFirstDelayMs;
    forget_process();
    schedule_start(now);
    return;
  }
  if (static_cast<int32_t>(now - g.next_start_at) < 0) return;
  if (!launch()) schedule_start(now);
}

void companion_request_stop() {
  g.wanted = false;
  if (g.stop) SetEvent(g.stop);
}

void companion_stop(uint32_t timeout_ms) {
  companion_request_stop();
  if (g.process) {
    if (!wait_answering(g.process, timeout_ms)) {
      TerminateProcess(g.process, 1);
      WaitForSingleObject(g.process, kTerminateWaitMs);
    }
  }
  forget_process();
  close_handle(g.job);
  g.delay = kFirstDelayMs;
}

uint32_t companion_pid() {
  return g.process && WaitForSingleObject(g.process, 0) == WAIT_TIMEOUT ? g.pid : 0;
}

}  // namespace wordlark
