/*
 * Hands each read and write straight to the Windows private-profile functions with the stored
 * path, keeping no file contents itself, and supplies the opener for this backend.
 */
#include "app/settings/ini_win32.h"

#include <windows.h>

#include "app/settings/settings_store.h"

namespace wordlark {

int PrivateProfileIni::get_int(const char* section, const char* key, int default_value) const {
  // The system returns an unsigned number; the cast brings a stored -1 back as -1.
  return static_cast<int>(GetPrivateProfileIntA(section, key, default_value, path_.c_str()));
}

void PrivateProfileIni::get_string(const char* section, const char* key,
                                   const char* default_value, char* buf, uint32_t size) const {
  if (!buf || size == 0) return;
  GetPrivateProfileStringA(section, key, default_value ? default_value : "", buf, size,
                           path_.c_str());
}

// A null key would make the system delete the whole section, so a null section or key ends the
// call first.
void PrivateProfileIni::write_string(const char* section, const char* key, const char* value) {
  // A null value would delete the key; the interface never deletes.
  if (!section || !key) return;
  WritePrivateProfileStringA(section, key, value ? value : "", path_.c_str());
}

std::unique_ptr<IniFile> open_private_profile_ini(const char* path) {
  return std::make_unique<PrivateProfileIni>(path ? path : "");
}

IniOpener platform_ini_opener() { return open_private_profile_ini; }

}  // namespace wordlark
