/*
 * Keeps the program's settings in step between three places: an ini file beside the executable,
 * the record held here, and the hook library. Loading clears the record, fills it by walking the
 * key table, then hands it to the library; finishing takes the record back, writes the saved keys
 * and tears the library down. Both directions go by the same table, and an empty ini path or
 * absent ini object turns loading and saving into no-ops.
 */
#include "app/settings/settings_store.h"

#include <cstring>
#include <span>
#include <vector>

#include "app/settings/config_text.h"
#include "app/settings/ini_portable.h"
#include "app/settings/ini_text.h"
#include "app/settings/settings_keys.h"
#include "common/name_list.h"
#include "platform/file_map.h"

namespace wordlark {
namespace {

constexpr const char kIniName[] = "ime.ini";

// A text field of the record, which may come back from the library without
// its zero.
std::string text_of(std::span<const char> field) {
  return std::string(field.data(), strnlen(field.data(), field.size()));
}

// The value needs one byte more than its length for the zero, so 259 characters are the most a
// 260-byte field takes. A longer value leaves the field untouched.
bool put(std::span<char> field, const std::string& value) {
  if (value.size() >= field.size()) return false;
  std::memcpy(field.data(), value.c_str(), value.size() + 1);
  return true;
}

bool ensure_file(const char* path) {
  if (file_probe(path, nullptr) == FileStatus::ok) return true;
  // Created only when it is not there: one already there is never emptied.
  FileStatus why = FileStatus::ok;
  const FileHandle f = file_create(path, true, &why);
  file_close(f);
  // Losing a race to another creator still counts as success, since the file is then there.
  return f != kNoFile || why == FileStatus::exists;
}

}  // namespace

// The library is held by reference and the destructor may call it, so it must outlive the store.
SettingsStore::SettingsStore(HookLibrary& library, IniOpener open_ini)
    : library_(library), open_ini_(std::move(open_ini)) {}

SettingsStore::~SettingsStore() {
  if (!finished_) finish();
}

bool SettingsStore::create(const char* exe_path) {
  ini_path[0] = '\0';
  program_dir[0] = '\0';
  ini_.reset();
  if (!exe_path) return false;
  const char* cut = std::strrchr(exe_path, '\\');
  const char* slash = std::strrchr(exe_path, '/');
  // Both separators may occur in one path; the later one ends the directory.
  if (!cut || (slash && slash > cut)) cut = slash;
  if (!cut) return false;
  const size_t dir_len = static_cast<size_t>(cut - exe_path) + 1;
  // kIniName's size counts its zero: "C:\wl\wordlark.exe" gives dir_len 6, and 6 + 8 bytes hold
  // "C:\wl\ime.ini" with its end.
  if (dir_len + sizeof(kIniName) > sizeof(ini_path)) return false;
  std::memcpy(ini_path, exe_path, dir_len);
  std::memcpy(ini_path + dir_len, kIniName, sizeof(kIniName));
  if (!ensure_file(ini_path) || !open_ini_ || !(ini_ = open_ini_(ini_path))) {
    ini_path[0] = '\0';
    ini_.reset();
    return false;
  }
  // Must come before load_ini, which resolves relative paths against program_dir.
  std::memcpy(program_dir, exe_path, dir_len);
  program_dir[dir_len] = '\0';
  load_ini();
  push_config();
  return true;
}

std::string SettingsStore::resolve_path(const char* value) const {
  if (!value) return std::string();
  // The folder already ends in its separator, so only the two leading characters are dropped.
  // "../x.db" fails the second test and stays as it is.
  if (value[0] == '.' && (value[1] == '/' || value[1] == '\\'))
    return text_of(program_dir) + (value + 2);
  return value;
}

void SettingsStore::load_ini() {
  std::memset(&config, 0, sizeof config);
  std::memset(excluded_programs, 0, sizeof excluded_programs);
  // Without a file the record stays all zero; the table's defaults for missing keys are not
  // applied.
  if (ini_path[0] == '\0' || !ini_) return;
  for (const SettingKey& k : setting_keys()) load_key(k);
}

void SettingsStore::load_key(const SettingKey& k) {
  const IniFile& ini = *ini_;
  if (k.kind == SettingKind::number) {
    config.*k.number = ini.get_int(k.section, k.key, k.missing_number);
    return;
  }
  if (k.kind == SettingKind::word_characters) {
    char elements[kWordElementCount];
    ini.get_string(k.section, k.key, k.missing_text, elements, sizeof elements);
    for (int32_t& e : config.word_elements) e = 0;
    // The cast keeps bytes above 127 from becoming negative indexes.
    for (const char* c = elements; *c; ++c)
      config.word_elements[static_cast<unsigned char>(*c)] = 1;
    return;
  }
  const std::span<char> field = k.text(*this);
  ini.get_string(k.section, k.key, k.missing_text, field.data(),
                 static_cast<uint32_t>(field.size()));
  // A resolved path that would not fit its field leaves the value as read.
  if (k.kind == SettingKind::path) put(field, resolve_path(field.data()));
  if (k.kind == SettingKind::path_list) {
    // Rebuilt with single commas, keeping as many of its entries as fit.
    std::string list;
    for (const std::string& entry : split_list(field.data(), ','))
      append_list_entry(&list, entry.empty() ? entry : resolve_path(entry.c_str()),
                        field.size());
    put(field, list);
  }
}

std::string SettingsStore::saved_text(const SettingKey& k) {
  switch (k.kind) {
    case SettingKind::number:
      return std::to_string(config.*k.number);
    case SettingKind::word_characters: {
      // A line end in the value would end its line.
      std::string elements = word_elements_text(config);
      std::erase_if(elements, [](char c) { return c == '\n' || c == '\r'; });
      return as_written(elements);
    }
    case SettingKind::path:
    case SettingKind::path_list:
    case SettingKind::text:
      return as_written(text_of(k.text(*this)));
  }
  return std::string();
}

void SettingsStore::save_ini() {
  if (ini_path[0] == '\0' || !ini_) return;
  std::vector<IniWrite> writes;
  for (const SettingKey& k : setting_keys())
    if (k.saved) writes.push_back({k.section, k.key, saved_text(k)});
  ini_->write_strings(writes);
}

void SettingsStore::push_config() {
  library_.push(&config);
  library_.push_excluded_programs(excluded_programs);
}

// The excluded programs do not come back, so saving writes this store's own copy.
void SettingsStore::pull_config() { library_.pull(&config); }

void SettingsStore::finish() {
  // Set first, so the destructor does not finish a second time.
  finished_ = true;
  // Pulled before saving so the file gets the library's current values, and before destroy_all
  // ends its side.
  pull_config();
  save_ini();
  library_.destroy_all();
}

}  // namespace wordlark
