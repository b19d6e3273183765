#include "app/win32/elevation_facts.h"

#include <windows.h>

namespace wordlark {
namespace {

// TokenElevation of a token; false when it cannot be read.
bool token_elevated(HANDLE token, bool* elevated) {
  TOKEN_ELEVATION e{};
  DWORD n = 0;
  if (!GetTokenInformation(token, TokenElevation, &e, sizeof e, &n)) return false;
  *elevated = e.TokenIsElevated != 0;
  return true;
}

// The shell's process: the one of the shell window, or of the taskbar
// when another shell keeps no shell window.
ShellLevel shell_level() {
  HWND shell = GetShellWindow();
  if (!shell) shell = FindWindowA("Shell_TrayWnd", nullptr);
  DWORD pid = 0;
  if (!shell || !GetWindowThreadProcessId(shell, &pid) || !pid || pid == GetCurrentProcessId())
    return ShellLevel::unknown;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return ShellLevel::unknown;
  ShellLevel level = ShellLevel::unknown;
  HANDLE token = nullptr;
  if (OpenProcessToken(process, TOKEN_QUERY, &token)) {
    bool elevated = false;
    if (token_elevated(token, &elevated))
      level = elevated ? ShellLevel::elevated : ShellLevel::not_elevated;
    CloseHandle(token);
  }
  CloseHandle(process);
  return level;
}

}  // namespace

ElevationFacts read_elevation_facts(const char* command_line) {
  ElevationFacts f;
  f.asked = asks_elevated(command_line);
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return f;
  f.known = token_elevated(token, &f.elevated);
  TOKEN_ELEVATION_TYPE type{};
  DWORD n = 0;
  if (GetTokenInformation(token, TokenElevationType, &type, sizeof type, &n)) {
    f.split = type == TokenElevationTypeDefault ? TokenSplit::not_split
              : type == TokenElevationTypeFull  ? TokenSplit::full
              : type == TokenElevationTypeLimited ? TokenSplit::limited
                                                  : TokenSplit::unknown;
  }
  CloseHandle(token);
  // Only an elevated process needs the shell's level.
  if (f.known && f.elevated) f.shell = shell_level();
  return f;
}

}  // namespace wordlark
