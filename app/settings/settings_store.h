// The settings: ime.ini beside the program, the Config record read from it,
// and its hand-over to the hook library and back.
#pragma once

#include <string>

#include "app/settings/ini_file.h"
#include "common/config.h"
#include "common/hook_data.h"

namespace wordlark {

// The hook library's three settings exports.
class HookLibrary {
 public:
  virtual ~HookLibrary() = default;
  virtual void push(const Config* config) = 0;  // wlkh_config_init_all
  virtual void pull(Config* config) = 0;        // wlkh_config_read_all
  virtual void destroy_all() = 0;               // wlkh_config_destroy_all
  // Into the shared data's excluded programs (wlkh_excluded_programs).
  virtual void push_excluded_programs(const char* list) = 0;
};

// The private-profile functions on Windows, PortableIni elsewhere.
IniOpener platform_ini_opener();

struct SettingKey;

class SettingsStore {
 public:
  SettingsStore(HookLibrary& library, IniOpener open_ini);
  // Runs finish() unless finish() or release_without_finish() already ran.
  ~SettingsStore();
  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;

  // exe_path: the program's full path, or null when it could not be had.
  // Makes sure ime.ini exists beside the program, then load_ini and
  // push_config. False, with ini_path and program_dir empty and nothing read
  // or handed over, when the path is null, has no directory part, would make
  // an ini path of more than 260 characters, or ime.ini can be neither
  // opened nor created.
  bool create(const char* exe_path);

  void load_ini();
  // Nothing when ini_path is empty.
  void save_ini();
  void push_config();
  void pull_config();
  // pull_config, save_ini, destroy_all.
  void finish();
  // For a shutdown that must not touch the library or the file.
  void release_without_finish() { finished_ = true; }

  // "./x" or ".\x" becomes program_dir + "x"; anything else is unchanged.
  std::string resolve_path(const char* value) const;

  char ini_path[kPathChars] = {};
  char program_dir[kPathChars] = {};
  Config config{};
  // ime.ini's [Exclude] programs: where nothing is held, shown or learnt.
  char excluded_programs[kExcludedProgramsChars] = {};

 private:
  void load_key(const SettingKey& key);
  std::string saved_text(const SettingKey& key);

  HookLibrary& library_;
  IniOpener open_ini_;
  std::unique_ptr<IniFile> ini_;
  bool finished_ = false;
};

}  // namespace wordlark
