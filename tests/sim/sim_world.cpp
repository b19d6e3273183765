/*
 * Builds a scenario from WorldOptions and reads back the files it leaves. start turns the options
 * into a Config and files in the temporary directory, passes the config to the shared record, and
 * only then lets load_process create a HookProcess and attach it. loaded_ and finished_ record how
 * far that went, so that finish and the destructor detach the library once per process.
 */
#include "sim/sim_world.h"

#include <cstring>
#include <stdexcept>

#include "dictdb/dict_file.h"
#include "dictdb/mapped_dict.h"
#include "keyhook/library.h"
#include "unit/dict_bytes.h"

namespace wordlark::sim {
namespace {

// The terminating NUL needs a byte too, so a field of 8 takes at most 7 characters; longer text
// throws instead of being cut to a different path.
void copy_setting(char* dst, size_t cap, const std::string& text) {
  if (text.size() >= cap) throw std::length_error("setting too long: " + text);
  std::memcpy(dst, text.c_str(), text.size() + 1);
}

}  // namespace

// Each word ends in a NUL and 0xCC closes the file: the single word ab gives the six bytes f = a b
// NUL 0xCC. recent_file_words checks for the same frame.
std::string recent_file_bytes(const std::vector<std::string>& words) {
  std::string s = "f=";
  for (const std::string& w : words) {
    s += w;
    s += '\0';
  }
  s += '\xCC';
  return s;
}

SimWorld::SimWorld(WorldOptions o) : options(std::move(o)) {
  desktop.set_window_rect(kMainWindow, kMainWindowRect);
  desktop.placements = &shared;
}

// After finish() the library is not detached a second time, but the dictionaries still have to be
// closed here, since finish() does not call dictset_close.
SimWorld::~SimWorld() {
  if (process_) {
    if (loaded_ && !finished_) library_detach(*process_);
    desktop.detach();
    dictset_close(&process_->learning.dicts);
  }
}

bool SimWorld::start() {
  const WorldOptions& o = options;
  Config& c = config;
  c = Config{};
  c.use_ctrl_v_paste_key = o.use_ctrl_v;
  c.choose_by_function_keys = o.choose_by_function_keys;
  c.case_sensitive = o.case_sensitive;
  c.ime_enabled = o.ime_enabled;
  c.min_word_len = o.min_word_len;
  c.max_candstr_len = o.max_candstr_len;
  c.fixed_windows = o.fixed_windows;
  c.predict_next = o.predict_next;
  // The cast keeps a byte from 0x80 up from becoming a negative index where char is signed.
  for (char ch : o.word_elements) c.word_elements[static_cast<uint8_t>(ch)] = 1;

  if (o.tmp_db != TmpDbSetup::empty_setting) copy_setting(c.tmp_db, sizeof c.tmp_db, tmp_db_path());
  if (o.tmp_db == TmpDbSetup::file)
    test::write_bytes(tmp_db_path(), o.tmp_bytes.empty() ? test::words_dict(o.tmp_words) : o.tmp_bytes);

  std::string list;
  for (size_t i = 0; i < o.db_list.size(); ++i) {
    test::write_bytes(db_path(i), test::dict_of(o.db_list[i]));
    if (i) list += ',';
    list += db_path(i);
  }
  copy_setting(c.db_list, sizeof c.db_list, list);

  if (o.pairs) {
    copy_setting(c.pairs_db, sizeof c.pairs_db, pairs_db_path());
    test::write_bytes(pairs_db_path(), test::dict_of(*o.pairs));
  }

  copy_setting(c.freq_tree_file, sizeof c.freq_tree_file, recent_file_path());
  if (o.recent_words) test::write_bytes(recent_file_path(), recent_file_bytes(*o.recent_words));

  // The config has to be complete by now: load_process decides from shared.config, not from
  // config, whether there is a tmp_db to attach with.
  config_init_all(shared, &c);
  init_hook(shared, shared.hooks[kLibrary32], desktop, FakeApp::handles());
  return load_process();
}

bool SimWorld::load_process() {
  if (process_) {
    finish();
    dictset_close(&process_->learning.dicts);
  }
  process_ = std::make_unique<HookProcess>(
      &desktop, &shared, options.remote ? KeysOf::another_thread : KeysOf::this_thread);
  // The simulated system's side of it: that thread's state is out of reach.
  desktop.remote_thread = options.remote;
  // Reset for the new process, or a later finish() would return at once and never detach it.
  finished_ = false;
  // As the library's entry point does: without a tmp_db nothing is opened,
  // and a tmp_db that does not open unloads the library from the process.
  loaded_ = shared.config.tmp_db[0] == '\0' || library_attach(*process_) != 0;
  if (loaded_) desktop.attach(process_.get());
  return loaded_;
}

void SimWorld::finish() {
  if (!process_ || finished_) return;
  finished_ = true;
  if (loaded_) library_detach(*process_);
  desktop.detach();
}

// The walk stops at the first record that does not parse and returns those before it, so a damaged
// file gives a shorter list, not an error.
Records SimWorld::dict_records(const std::string& path) {
  Records records;
  MappedDict owner;
  if (!owner.open_read(path.c_str())) return records;
  const DictFile& d = *owner.get();
  uint32_t off = dict_first_record_offset(d.base, d.size);
  while (off != kNoOffset && off < d.size) {
    const uint32_t at = dict_record_at(d.base, d.size, off);
    DictRecord r;
    if (at == kNoOffset || !dict_parse_record(d.base, d.size, at, &r)) break;
    records.emplace_back(std::string(r.key, r.key_len), std::string(r.value, r.value_len));
    off = dict_next_offset(d.base, d.size, at);
    if (off == 0) break;
  }
  return records;
}

std::vector<std::string> SimWorld::dict_keys(const std::string& path) {
  std::vector<std::string> keys;
  for (const auto& r : dict_records(path)) keys.push_back(r.first);
  return keys;
}

// A file of just f= and 0xCC is well formed and gives an empty list, which differs from none.
std::optional<std::vector<std::string>> SimWorld::recent_file_words() const {
  std::error_code ec;
  if (!std::filesystem::exists(recent_file_path(), ec)) return std::nullopt;
  const std::string s = test::read_bytes(recent_file_path());
  if (s.size() < 3 || s.compare(0, 2, "f=") != 0 || s.back() != '\xCC') return std::nullopt;
  std::vector<std::string> words;
  size_t p = 2;
  const size_t end = s.size() - 1;
  while (p < end) {
    const size_t z = s.find('\0', p);
    // A last word without its own NUL before the closing 0xCC makes the whole file malformed.
    if (z == std::string::npos || z >= end) return std::nullopt;
    words.push_back(s.substr(p, z - p));
    p = z + 1;
  }
  return words;
}

}  // namespace wordlark::sim
