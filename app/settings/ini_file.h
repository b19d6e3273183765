// The three settings-file operations the settings store needs, shaped like
// the system's private-profile functions so that one backend can be exactly
// those functions and another a portable file reader that behaves the same.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wordlark {

struct IniWrite {
  const char* section;
  const char* key;
  std::string value;
};

class IniFile {
 public:
  virtual ~IniFile() = default;

  // The number under [section] key, or default_value when the key is missing
  // or its value is empty. A value that is not a number reads as 0.
  virtual int get_int(const char* section, const char* key, int default_value) const = 0;

  // The value under [section] key (or default_value when missing) into buf,
  // cut to size - 1 characters and always terminated when size > 0.
  virtual void get_string(const char* section, const char* key, const char* default_value,
                          char* buf, uint32_t size) const = 0;

  // Replaces the value, adding the section and the key when missing. An empty
  // value is stored as an empty value; nothing is ever deleted.
  virtual void write_string(const char* section, const char* key, const char* value) = 0;

  // The same as write_string for each in turn; a backend that rewrites the
  // whole file may do them all in one rewrite.
  virtual void write_strings(const std::vector<IniWrite>& writes) {
    for (const IniWrite& w : writes) write_string(w.section, w.key, w.value.c_str());
  }
};

// Opens the settings file at a path (which need not exist yet).
using IniOpener = std::function<std::unique_ptr<IniFile>(const char* path)>;

}  // namespace wordlark
