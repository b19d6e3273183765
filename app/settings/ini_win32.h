// The settings file through the system's private-profile functions.
#pragma once

#include <memory>
#include <string>

#include "app/settings/ini_file.h"

namespace wordlark {

class PrivateProfileIni final : public IniFile {
 public:
  // The path should be a full one: the system looks for a bare file name in
  // the Windows directory.
  explicit PrivateProfileIni(std::string path) : path_(std::move(path)) {}

  int get_int(const char* section, const char* key, int default_value) const override;
  void get_string(const char* section, const char* key, const char* default_value, char* buf,
                  uint32_t size) const override;
  void write_string(const char* section, const char* key, const char* value) override;

 private:
  std::string path_;
};

std::unique_ptr<IniFile> open_private_profile_ini(const char* path);

}  // namespace wordlark
