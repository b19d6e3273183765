// libFuzzer target: the input is ime.ini, whatever its bytes.
//
// Two things run over it:
//  - the settings store: loaded, saved and loaded again it must give the
//    same settings (bar the two entries the save documents it leaves out);
//  - the settings file itself: a value written under a section and key found
//    in the file reads back as written (less the white space around it and
//    one pair of matching quotes, as the system's functions read values),
//    cut to the buffer, and no other key of the file changes.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/settings/ini_portable.h"
#include "app/settings/ini_text.h"
#include "app/settings/settings_store.h"
#include "common/config.h"

#define FUZZ_TARGET "ini_fuzz"
#include "fuzz_support.h"

namespace {

using namespace wordlark;

// The hook library's side of the hand-over: one shared record.
struct FakeLibrary final : HookLibrary {
  Config shared{};
  void push(const Config* c) override { shared = *c; }
  void pull(Config* c) override { *c = shared; }
  void destroy_all() override {}
  void push_excluded_programs(const char* list) override {
    FUZZ_CHECK(strnlen(list, kExcludedProgramsChars) < kExcludedProgramsChars);
  }
};

template <size_t N>
std::string text_of(const char (&field)[N]) {
  const size_t n = strnlen(field, N);
  FUZZ_CHECK(n < N);  // every text field ends inside its field
  return std::string(field, n);
}

void check_loaded(const Config& c) {
  text_of(c.tmp_db);
  text_of(c.freq_tree_file);
  text_of(c.db_list);
  for (int32_t e : c.word_elements) FUZZ_CHECK(e == 0 || e == 1);
  FUZZ_CHECK(c.word_elements[0] == 0 && c.word_elements[256] == 0);
  FUZZ_CHECK(c.choose_by_function_keys == 0 && c.fixed_windows == 0);  // no ini keys
}

void check_same_settings(const Config& a, const Config& b) {
  FUZZ_CHECK(a.ime_enabled == b.ime_enabled);
  FUZZ_CHECK(a.use_ctrl_v_paste_key == b.use_ctrl_v_paste_key);
  FUZZ_CHECK(a.case_sensitive == b.case_sensitive);
  FUZZ_CHECK(a.toolbar_x_pos == b.toolbar_x_pos);
  FUZZ_CHECK(a.toolbar_y_pos == b.toolbar_y_pos);
  FUZZ_CHECK(a.min_word_len == b.min_word_len);
  FUZZ_CHECK(a.max_candstr_len == b.max_candstr_len);
  for (int i = 0; i < kWordElementCount; ++i) {
    // A line end in the value would end its line: the save leaves them out.
    if (i == '\r' || i == '\n') continue;
    FUZZ_CHECK(a.word_elements[i] == b.word_elements[i]);
  }
  FUZZ_CHECK(text_of(a.tmp_db) == text_of(b.tmp_db));
  FUZZ_CHECK(text_of(a.freq_tree_file) == text_of(b.freq_tree_file));
  FUZZ_CHECK(text_of(a.db_list) == text_of(b.db_list));
}

void fuzz_store(const fuzz::ScratchDir& dir, const std::string& input) {
  const std::string exe = dir.file("wordlark.exe");
  FUZZ_CHECK(fuzz::write_file(dir.file("ime.ini"), input));
  Config first;
  {
    FakeLibrary lib;
    SettingsStore store(lib, open_portable_ini);
    FUZZ_CHECK(store.create(exe.c_str()));
    check_loaded(store.config);
    first = store.config;
    store.finish();
  }
  FakeLibrary lib;
  SettingsStore again(lib, open_portable_ini);
  FUZZ_CHECK(again.create(exe.c_str()));
  check_same_settings(first, again.config);
  again.release_without_finish();
}

// ---- the settings file ----

std::string read_back(std::string_view written) {
  std::string_view v = trim_blanks(written);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    v = v.substr(1, v.size() - 2);
  return std::string(v);
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] | 0x20) : a[i];
    const char y = (b[i] >= 'A' && b[i] <= 'Z') ? static_cast<char>(b[i] | 0x20) : b[i];
    if (x != y) return false;
  }
  return true;
}

struct Names {
  std::vector<std::string> sections{"General"};
  std::vector<std::string> keys{"k"};
};

void add_name(std::vector<std::string>* to, std::string_view name, size_t limit) {
  if (to->size() >= limit || name.find_first_of(std::string_view("\0\r\n", 3)) != name.npos)
    return;
  for (const std::string& have : *to)
    if (have == name) return;
  to->emplace_back(name);
}

// Section and key names as the file's lines show them: names a write can
// use as they are (a key without '=', not starting with '[', without white
// space around it; a section without ']').
Names names_in(const std::string& input) {
  Names n;
  size_t pos = 0;
  while (pos < input.size()) {
    size_t nl = input.find('\n', pos);
    if (nl == std::string::npos) nl = input.size();
    const std::string_view line = trim_blanks(std::string_view(input).substr(pos, nl - pos));
    pos = nl + 1;
    const size_t close = line.find(']');
    if (!line.empty() && line.front() == '[' && close != line.npos) {
      add_name(&n.sections, line.substr(1, close - 1), 3);
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == line.npos) continue;
    const std::string_view key = trim_blanks(line.substr(0, eq));
    if (!key.empty() && key.front() != '[') add_name(&n.keys, key, 3);
  }
  return n;
}

struct Probe {
  const std::string* section;
  const std::string* key;
  std::string value;
};

std::string get(const IniFile& ini, const std::string& section, const std::string& key,
                size_t room) {
  std::string buf(room, '#');
  ini.get_string(section.c_str(), key.c_str(), "\x02none", buf.data(),
                 static_cast<uint32_t>(room));
  return std::string(buf.data(), strnlen(buf.data(), room));
}

void fuzz_file(const fuzz::ScratchDir& dir, const std::string& input) {
  const std::string path = dir.file("plain.ini");
  FUZZ_CHECK(fuzz::write_file(path, input));
  PortableIni ini(path);
  const Names names = names_in(input);
  const size_t room = input.size() + 64;  // no value of the file is cut

  std::vector<Probe> probes;
  for (const std::string& s : names.sections)
    for (const std::string& k : names.keys) probes.push_back({&s, &k, get(ini, s, k, room)});

  // What to write where: chosen by the input's length and last byte.
  const unsigned char last = input.empty() ? 0 : static_cast<unsigned char>(input.back());
  const Probe& target = probes[(input.size() + last) % probes.size()];
  std::string value = input.substr(input.size() / 2, 40);
  for (char& c : value)
    if (c == '\0' || c == '\r' || c == '\n') c = '_';
  ini.write_string(target.section->c_str(), target.key->c_str(), value.c_str());

  const std::string want = read_back(value);
  FUZZ_CHECK(get(ini, *target.section, *target.key, room) == want);
  for (uint32_t size : {1u, 2u, static_cast<uint32_t>(want.size()),
                        static_cast<uint32_t>(want.size() + 1)}) {
    if (size == 0) continue;
    std::string buf(size + 4, '#');
    ini.get_string(target.section->c_str(), target.key->c_str(), "", buf.data(), size);
    FUZZ_CHECK(std::string(buf.c_str()) == want.substr(0, size - 1));
    FUZZ_CHECK(buf.compare(size, 4, "####") == 0);  // nothing past the buffer
  }
  for (const Probe& p : probes) {
    if (same_name(*p.section, *target.section) && same_name(*p.key, *target.key)) continue;
    FUZZ_CHECK(get(ini, *p.section, *p.key, room) == p.value);
  }

  // Numbers as the settings store writes them come back as they were.
  int32_t number = 0;
  std::memcpy(&number, input.data(), std::min<size_t>(input.size(), sizeof number));
  ini.write_string(target.section->c_str(), target.key->c_str(), std::to_string(number).c_str());
  FUZZ_CHECK(ini.get_int(target.section->c_str(), target.key->c_str(), number ^ 1) == number);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const fuzz::ScratchDir dir(FUZZ_TARGET);
  fuzz_store(dir, input);
  fuzz_file(dir, input);
  return 0;
}
