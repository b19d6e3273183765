#include "app/settings/settings_store.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/settings/ini_portable.h"
#include "dictdb/dict_set.h"
#include "platform/file_map.h"
#ifdef _WIN32
#include "app/settings/ini_win32.h"
#endif

namespace wordlark {
namespace {

constexpr const char kGeneral[] = "General";
constexpr const char kDbFile[] = "DBFile";
constexpr const char kExclude[] = "Exclude";
constexpr const char kIniName[] = "ime.ini";

template <size_t N>
std::string text_of(const char (&field)[N]) {
  // The record may come back from the library without a terminator.
  return std::string(field, strnlen(field, N));
}

template <size_t N>
bool put(char (&field)[N], const std::string& value) {
  if (value.size() >= N) return false;
  std::memcpy(field, value.c_str(), value.size() + 1);
  return true;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\x1a';
}

// A value is read without the white space around it and without one pair
// of matching quotes; one that would lose either is written in quotes.
std::string as_written(const std::string& value) {
  if (value.empty()) return value;
  const char first = value.front(), last = value.back();
  const bool quoted = value.size() >= 2 && (first == '"' || first == '\'') && last == first;
  if (!is_space(first) && !is_space(last) && !quoted) return value;
  return '"' + value + '"';
}

bool ensure_file(const char* path) {
  if (file_probe(path, nullptr) == FileStatus::ok) return true;
  // Created only when it is not there: one already there is never emptied.
  FileStatus why = FileStatus::ok;
  const FileHandle f = file_create(path, true, &why);
  file_close(f);
  return f != kNoFile || why == FileStatus::exists;
}

}  // namespace

IniOpener platform_ini_opener() {
#ifdef _WIN32
  return open_private_profile_ini;
#else
  return open_portable_ini;
#endif
}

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
  if (!cut || (slash && slash > cut)) cut = slash;
  if (!cut) return false;
  const size_t dir_len = static_cast<size_t>(cut - exe_path) + 1;
  if (dir_len + sizeof(kIniName) > sizeof(ini_path)) return false;
  std::memcpy(ini_path, exe_path, dir_len);
  std::memcpy(ini_path + dir_len, kIniName, sizeof(kIniName));
  if (!ensure_file(ini_path) || !open_ini_ || !(ini_ = open_ini_(ini_path))) {
    ini_path[0] = '\0';
    ini_.reset();
    return false;
  }
  std::memcpy(program_dir, exe_path, dir_len);
  program_dir[dir_len] = '\0';
  load_ini();
  push_config();
  return true;
}

std::string SettingsStore::resolve_path(const char* value) const {
  if (!value) return std::string();
  if (value[0] == '.' && (value[1] == '/' || value[1] == '\\'))
    return text_of(program_dir) + (value + 2);
  return value;
}

void SettingsStore::load_ini() {
  std::memset(&config, 0, sizeof config);
  std::memset(excluded_programs, 0, sizeof excluded_programs);
  if (ini_path[0] == '\0' || !ini_) return;
  IniFile& ini = *ini_;
  config.ime_enabled = ini.get_int(kGeneral, "ime_enabled", config.ime_enabled);
  config.use_ctrl_v_phaste_key =
      ini.get_int(kGeneral, "use_ctrl_v_phaste_key", config.use_ctrl_v_phaste_key);
  config.case_sensitive = ini.get_int(kGeneral, "case_sensitive", config.case_sensitive);
  config.toolbar_x_pos = ini.get_int(kGeneral, "toolbar_x_pos", config.toolbar_x_pos);
  config.toolbar_y_pos = ini.get_int(kGeneral, "toolbar_y_pos", config.toolbar_y_pos);

  char elements[kWordElementCount];
  ini.get_string(kGeneral, "word_elements", "", elements, sizeof elements);
  for (int32_t& e : config.word_elements) e = 0;
  for (const char* c = elements; *c; ++c) config.word_elements[static_cast<unsigned char>(*c)] = 1;

  config.min_word_len = ini.get_int(kGeneral, "min_word_len", config.min_word_len);
  config.max_candstr_len = ini.get_int(kGeneral, "max_candstr_len", config.max_candstr_len);

  // A resolved path that would not fit its field leaves the value as read.
  ini.get_string(kDbFile, "freq_tree_file", "", config.freq_tree_file,
                 sizeof config.freq_tree_file);
  put(config.freq_tree_file, resolve_path(config.freq_tree_file));
  ini.get_string(kDbFile, "tmp_db", "", config.tmp_db, sizeof config.tmp_db);
  put(config.tmp_db, resolve_path(config.tmp_db));

  // The list is rebuilt with single commas. An entry that, resolved, would
  // not fit whole in the room left is dropped; later entries still get their
  // chance, so the list keeps as many of its dictionaries as fit, in order.
  ini.get_string(kDbFile, "db_list", "", config.db_list, sizeof config.db_list);
  std::string list;
  bool first = true;
  for (const std::string& entry : split_list(config.db_list, ',')) {
    std::string resolved = entry.empty() ? entry : resolve_path(entry.c_str());
    const size_t need = resolved.size() + (first ? 0 : 1);
    if (list.size() + need >= sizeof config.db_list) continue;
    if (!first) list += ',';
    list += resolved;
    first = false;
  }
  put(config.db_list, list);

  // No key at all: the password managers; an empty one: none.
  ini.get_string(kExclude, "programs", kDefaultExcludedPrograms, excluded_programs,
                 sizeof excluded_programs);
}

void SettingsStore::save_ini() {
  if (ini_path[0] == '\0' || !ini_) return;
  IniFile& ini = *ini_;
  auto put_int = [&](const char* key, int32_t value) {
    ini.write_string(kGeneral, key, std::to_string(value).c_str());
  };
  put_int("ime_enabled", config.ime_enabled);
  put_int("use_ctrl_v_phaste_key", config.use_ctrl_v_phaste_key);
  put_int("toolbar_x_pos", config.toolbar_x_pos);
  put_int("toolbar_y_pos", config.toolbar_y_pos);

  // Entry 0 and entry 256 have no character; a line end would break the line.
  std::string elements;
  for (int i = 1; i < 256; ++i)
    if (config.word_elements[i] != 0 && i != '\n' && i != '\r')
      elements += static_cast<char>(static_cast<unsigned char>(i));
  ini.write_string(kGeneral, "word_elements", as_written(elements).c_str());

  put_int("min_word_len", config.min_word_len);
  put_int("max_candstr_len", config.max_candstr_len);
  ini.write_string(kDbFile, "tmp_db", as_written(text_of(config.tmp_db)).c_str());
  ini.write_string(kDbFile, "freq_tree_file", as_written(text_of(config.freq_tree_file)).c_str());
  ini.write_string(kDbFile, "db_list", as_written(text_of(config.db_list)).c_str());
  ini.write_string(kExclude, "programs", as_written(text_of(excluded_programs)).c_str());
}

void SettingsStore::push_config() {
  library_.push(&config);
  library_.push_excluded_programs(excluded_programs);
}

void SettingsStore::pull_config() { library_.pull(&config); }

void SettingsStore::finish() {
  finished_ = true;
  pull_config();
  save_ini();
  library_.destroy_all();
}

}  // namespace wordlark
