// A settings file read and written with standard C++ only, behaving like the
// system's private-profile functions for everything the settings store does.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/settings/ini_file.h"

namespace wordlark {

class PortableIni final : public IniFile {
 public:
  explicit PortableIni(std::string path);
  ~PortableIni() override;

  int get_int(const char* section, const char* key, int default_value) const override;
  void get_string(const char* section, const char* key, const char* default_value, char* buf,
                  uint32_t size) const override;
  // Each rewrites the whole file through "<path>.tmp", renamed over the old
  // file; the old file stays as it was when the new one cannot be written.
  void write_string(const char* section, const char* key, const char* value) override;
  // All the writes in one rewrite, giving the file one write_string after
  // another would give it.
  void write_strings(const std::vector<IniWrite>& writes) override;

  const std::string& path() const { return path_; }

 private:
  struct Parsed;  // the file's text and its lines, as last read
  // Reads the file again every time, as the system does, but parses it only
  // when its text changed.
  const Parsed& read() const;

  std::string path_;
  mutable std::unique_ptr<Parsed> parsed_;
  mutable std::string read_buffer_;  // kept, so that a read of the same file allocates nothing
};

std::unique_ptr<IniFile> open_portable_ini(const char* path);

// The number a value stands for, read as the system reads profile numbers:
// leading white space, an optional sign, an optional 0x / 0o / 0b prefix,
// then digits up to the first character that is not one; wraps modulo 2^32.
int parse_profile_int(const char* text);

}  // namespace wordlark
