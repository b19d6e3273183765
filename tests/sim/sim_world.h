// One scenario's whole world: files in a fresh directory, the shared record,
// the desktop, the application, and the hook library loaded in the
// foreground process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/hook_data.h"
#include "keyhook/hook_process.h"
#include "sim/fake_app.h"
#include "sim/sim_desktop.h"
#include "unit/temp_dir.h"

namespace wordlark::sim {

using Records = std::vector<std::pair<std::string, std::string>>;

enum class TmpDbSetup {
  file,          // tmp_words written as a dictionary
  empty_setting, // tmp_db left empty in the config
  missing_file,  // tmp_db names a file that does not exist
};

struct WorldOptions {
  // Key = value = word, in ascending byte order.
  std::vector<std::string> tmp_words;
  // When not empty, the temporary dictionary's bytes as they are (a
  // damaged file, say), instead of tmp_words.
  std::string tmp_bytes;
  TmpDbSetup tmp_db = TmpDbSetup::file;
  std::vector<Records> db_list;  // each written as given, listed in order
  // The recent-words file; none: freq_tree_file names a missing file.
  std::optional<std::vector<std::string>> recent_words;
  // The pairs dictionary's records (key "previous next", value the count),
  // in ascending byte order of key; none: pairs_db is left empty.
  std::optional<Records> pairs;
  int32_t predict_next = 0;
  int32_t min_word_len = 1;
  int32_t max_candstr_len = 0;
  int32_t case_sensitive = 0;
  int32_t ime_enabled = 1;
  int32_t use_ctrl_v = 0;
  int32_t choose_by_function_keys = 0;
  int32_t fixed_windows = 0;
  // The keys are another process's, handed to the hook's own thread (a
  // 64-bit program's on a 64-bit system).
  bool remote = false;
  // The bytes whose word_elements entry is 1.
  std::string word_elements =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
};

constexpr Rect kMainWindowRect{300, 0, 450, 50};

class SimWorld {
 public:
  explicit SimWorld(WorldOptions options = {});
  ~SimWorld();
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;

  // Writes the files, fills the config, installs the hook and loads the
  // library into the process. Returns whether the library stayed loaded.
  bool start();
  // The process ends: the library saves the recent words and lets go.
  void finish();
  // Another process loads the library (the previous one finishes first);
  // files and the shared record stay as they are. Whether it stayed loaded.
  bool load_process();

  bool loaded() const { return loaded_; }
  HookProcess& process() { return *process_; }

  std::string tmp_db_path() const { return dir.file("tmp.db"); }
  std::string recent_file_path() const { return dir.file("recent.freq"); }
  std::string pairs_db_path() const { return dir.file("pairs.db"); }
  std::string db_path(size_t i) const { return dir.file("db" + std::to_string(i) + ".db"); }
  // A dictionary file's keys in file order; empty when it does not open.
  static std::vector<std::string> dict_keys(const std::string& path);
  // Its records, key and value, in file order.
  static Records dict_records(const std::string& path);
  // The recent-words file's words; none when it is missing or malformed.
  std::optional<std::vector<std::string>> recent_file_words() const;

  WorldOptions options;
  test::TempDir dir;
  HookData shared{};
  Config config{};  // as start() handed it to config_init_all
  SimDesktop desktop;
  FakeApp app{desktop, shared};

 private:
  std::unique_ptr<HookProcess> process_;
  bool loaded_ = false;
  bool finished_ = false;
};

// The recent-words file's bytes for these words.
std::string recent_file_bytes(const std::vector<std::string>& words);

}  // namespace wordlark::sim
