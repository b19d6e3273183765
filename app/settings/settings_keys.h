// Every ime.ini key, declared once: where it is, the field it fills and how
// its text reads and writes. Load and save walk the table in its order,
// which is the order of the keys in a file the program creates.
#pragma once

#include <cstdint>
#include <span>

#include "common/config.h"

namespace wordlark {

class SettingsStore;

enum class SettingKind : uint8_t {
  number,           // decimal; a missing key leaves the field's 0
  word_characters,  // the word_elements table as the text of its characters
  path,             // one file; a leading "./" or ".\" is the program's folder
  path_list,        // db_list: paths separated by commas, each resolved
  text,             // taken as it is
};

struct SettingKey {
  const char* section;
  const char* key;
  SettingKind kind;
  // case_sensitive: a value put in by hand holds at every start, a change
  // made while running lasts only until the program ends.
  bool saved;
  int32_t Config::*number;                      // kind number
  std::span<char> (*text)(SettingsStore& store);  // kinds path, path_list, text
  const char* missing_text;                      // what a missing text key reads as
  int32_t missing_number = 0;                    // what a missing number key reads as
};

std::span<const SettingKey> setting_keys();

}  // namespace wordlark
