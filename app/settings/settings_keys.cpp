#include "app/settings/settings_keys.h"

#include "app/settings/settings_store.h"
#include "common/hook_data.h"

namespace wordlark {
namespace {

constexpr const char kGeneral[] = "General";
constexpr const char kDbFile[] = "DBFile";
constexpr const char kExclude[] = "Exclude";

constexpr SettingKey number(const char* key, int32_t Config::*field, bool saved = true,
                            int32_t missing = 0) {
  return {kGeneral, key, SettingKind::number, saved, field, nullptr, "", missing};
}

constexpr SettingKey text(const char* section, const char* key, SettingKind kind,
                          std::span<char> (*field)(SettingsStore&), const char* missing = "") {
  return {section, key, kind, true, nullptr, field, missing};
}

constexpr SettingKey kKeys[] = {
    number("ime_enabled", &Config::ime_enabled),
    // The key keeps the spelling that existing files have.
    number("use_ctrl_v_phaste_key", &Config::use_ctrl_v_paste_key),
    number("case_sensitive", &Config::case_sensitive, false),
    number("toolbar_x_pos", &Config::toolbar_x_pos),
    number("toolbar_y_pos", &Config::toolbar_y_pos),
    {kGeneral, "word_elements", SettingKind::word_characters, true, nullptr, nullptr, ""},
    number("min_word_len", &Config::min_word_len),
    number("max_candstr_len", &Config::max_candstr_len),
    // A file from before the key offers the next words too.
    number("predict_next", &Config::predict_next, true, 1),
    text(kDbFile, "tmp_db", SettingKind::path,
         [](SettingsStore& s) { return std::span<char>(s.config.tmp_db); }),
    // A file from before the key keeps its pairs beside the program.
    text(kDbFile, "pairs_db", SettingKind::path,
         [](SettingsStore& s) { return std::span<char>(s.config.pairs_db); }, "./pairs.db"),
    text(kDbFile, "freq_tree_file", SettingKind::path,
         [](SettingsStore& s) { return std::span<char>(s.config.freq_tree_file); }),
    text(kDbFile, "db_list", SettingKind::path_list,
         [](SettingsStore& s) { return std::span<char>(s.config.db_list); }),
    // No key at all: the password managers; an empty one: none.
    text(kExclude, "programs", SettingKind::text,
         [](SettingsStore& s) { return std::span<char>(s.excluded_programs); },
         kDefaultExcludedPrograms),
};

}  // namespace

std::span<const SettingKey> setting_keys() { return kKeys; }

}  // namespace wordlark
