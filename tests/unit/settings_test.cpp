/*
 * Checks how settings travel between ime.ini, SettingsStore and the hook library. The first half
 * drives the ini backends directly: a shared table of cases runs on each backend, and the portable
 * one is also held to the exact bytes it writes. The second half runs the store against
 * FakeLibrary: create reads the file and pushes the settings, a test may then change the library's
 * shared copy, and finish pulls that copy back, saves it and calls destroy_all. The file is then
 * read again to see what was saved. Where only the number of accesses matters, RecordingIni takes
 * the place of a real file.
 */
#include "app/settings/settings_store.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/settings/ini_portable.h"
#include "common/hook_data.h"
#include "keyhook/library.h"
#include "temp_dir.h"
#ifdef _WIN32
#include "app/settings/ini_win32.h"
#endif

namespace wordlark {
namespace {

using test::read_bytes;
using test::TempDir;
using test::write_bytes;

// The same cases run against every backend: the portable one must behave as
// the system's functions do.
struct Backend {
  // Becomes part of the test names, so it may hold only letters, digits and underscores and must
  // be unique. The first-start test also compares it with "Portable".
  const char* name;
  IniOpener open;
};

// Off Windows only the portable backend runs, so there the table is not compared with the system's
// own functions.
std::vector<Backend> backends() {
  std::vector<Backend> b = {{"Portable", open_portable_ini}};
#ifdef _WIN32
  b.push_back({"PrivateProfile", open_private_profile_ini});
#endif
  return b;
}

std::string backend_name(const testing::TestParamInfo<Backend>& info) { return info.param.name; }
// googletest finds this by its name and prints the backend's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }

// Reads through a buffer of kDbListChars, so a dictionary list of full length comes back uncut.
// Passing a def such as "absent" tells a missing key from an empty value.
std::string read_string(const IniFile& ini, const char* section, const char* key,
                        const char* def = "") {
  char buf[kDbListChars];
  ini.get_string(section, key, def, buf, sizeof buf);
  return buf;
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

// ---------------------------------------------------------------------------
// IniFile

struct Write {
  const char* section;
  const char* key;
  const char* value;
};
struct StringRead {
  const char* section;
  const char* key;
  const char* def;
  // Counts the terminator too: a size of 4 gives at most 3 characters, and a size of 1 gives the
  // empty string.
  uint32_t size;
  const char* want;
};
struct IntRead {
  const char* section;
  const char* key;
  int def;
  int want;
};
// The reads go through the same IniFile object as the writes, so they also show that an object
// sees its own changes.
struct IniCase {
  const char* name;
  const char* file;  // null: no file
  std::vector<Write> writes;  // applied before the reads
  std::vector<StringRead> strings;
  std::vector<IntRead> ints;
};

// The numbers case holds the least obvious rules. Text that starts with no digit reads as 0 and
// not as the default, as for abc, and "- 3" is 0 because the space ends the number. 12abc stops at
// 12, 0x1F is read as hexadecimal, and 4294967295 wraps to -1 in 32 bits. Only a missing key or an
// empty value gives the default.
const IniCase kIniCases[] = {
    {"missing key or section gives the default",
     "[General]\r\na=1\r\n",
     {},
     {{"General", "b", "dflt", 64, "dflt"}, {"Other", "a", "d", 64, "d"}},
     {{"General", "b", 7, 7}, {"Other", "a", -3, -3}}},
    {"missing file gives the default", nullptr, {}, {{"General", "a", "d", 64, "d"}},
     {{"General", "a", 5, 5}}},
    {"the default loses its trailing spaces", "", {}, {{"S", "k", "dflt  ", 64, "dflt"}}, {}},
    {"a value is cut to the buffer less one",
     "[S]\r\nk=abcdefgh\r\n",
     {},
     {{"S", "k", "", 4, "abc"},
      {"S", "k", "", 8, "abcdefg"},
      {"S", "k", "", 9, "abcdefgh"},
      {"S", "k", "", 1, ""},
      {"S", "none", "xyz12", 3, "xy"}},
     {}},
    {"a write replaces the value",
     "[S]\r\nk=old\r\nj=1\r\n",
     {{"S", "k", "new"}},
     {{"S", "k", "", 64, "new"}, {"S", "j", "", 64, "1"}},
     {}},
    {"a write adds a missing key",
     "[S]\r\nk=1\r\n",
     {{"S", "n", "v"}},
     {{"S", "n", "", 64, "v"}, {"S", "k", "", 64, "1"}},
     {}},
    {"a write adds a missing section and key",
     "[S]\r\nk=1\r\n",
     {{"T", "k", "v"}},
     {{"T", "k", "", 64, "v"}, {"S", "k", "", 64, "1"}},
     {}},
    {"a write creates a missing file, a second one replaces", nullptr,
     {{"T", "k", "a"}, {"T", "k", "b"}}, {{"T", "k", "", 64, "b"}}, {}},
    {"an empty text is an empty value",
     "[S]\r\nk=old\r\ne=\r\n",
     {{"S", "k", ""}, {"S", "n", ""}},
     {{"S", "k", "dflt", 64, ""}, {"S", "n", "dflt", 64, ""}, {"S", "e", "dflt", 64, ""}},
     {{"S", "k", 9, 9}, {"S", "e", 9, 9}}},
    {"numbers",
     "[N]\r\na=42\r\nb=-17\r\nc=+8\r\nd=12abc\r\ne=abc\r\nf=  5  \r\ng=0x1F\r\n"
     "h=4294967295\r\ni=\"6\"\r\nj=- 3\r\nk=007\r\n",
     {},
     {},
     {{"N", "a", 9, 42},
      {"N", "b", 9, -17},
      {"N", "c", 9, 8},
      {"N", "d", 9, 12},
      {"N", "e", 9, 0},
      {"N", "f", 9, 5},
      {"N", "g", 9, 31},
      {"N", "h", 9, -1},
      {"N", "i", 9, 6},
      {"N", "j", 9, 0},
      {"N", "k", 9, 7}}},
    {"keys of another section do not interfere",
     "[A]\r\nk=a\r\n[B]\r\nk=b\r\n",
     {{"A", "k", "x"}, {"B", "n", "y"}},
     {{"A", "k", "", 64, "x"},
      {"B", "k", "", 64, "b"},
      {"A", "n", "d", 64, "d"},
      {"B", "n", "", 64, "y"}},
     {{"A", "k", 9, 0}}},
    {"names are read without regard to case", "[General]\r\nIme_Enabled=3\r\n", {}, {},
     {{"GENERAL", "ime_enabled", 9, 3}}},
    // Had the write added a second key, the first would still read 3.
    {"names are written without regard to case",
     "[General]\r\nIme_Enabled=3\r\n",
     {{"general", "IME_ENABLED", "4"}},
     {},
     {{"General", "Ime_Enabled", 9, 4}}},
    {"white space around lines, keys and values is dropped", " [S] \r\n k = spaced value \r\n",
     {}, {{"S", "k", "", 64, "spaced value"}}, {}},
    {"matching quotes around a value are dropped",
     "[S]\r\nq=\"quoted\"\r\nh='half\r\n",
     {},
     {{"S", "q", "", 64, "quoted"}, {"S", "h", "", 64, "'half"}},
     {}},
    {"bare line feeds", "[S]\nk=v\n", {{"S", "n", "w"}},
     {{"S", "k", "", 64, "v"}, {"S", "n", "", 64, "w"}}, {}},
};

// Adds nothing to the base class; it gives the suite its name and its Backend parameter.
class IniTable : public testing::TestWithParam<Backend> {};

TEST_P(IniTable, BehavesLikeThePrivateProfileFunctions) {
  TempDir dir;
  int n = 0;
  for (const IniCase& c : kIniCases) {
    SCOPED_TRACE(c.name);
    // A file of its own per case: the system keeps read files cached.
    const std::string path = dir.file("case" + std::to_string(n++) + ".ini");
    if (c.file) write_bytes(path, c.file);
    std::unique_ptr<IniFile> ini = GetParam().open(path.c_str());
    for (const Write& w : c.writes) ini->write_string(w.section, w.key, w.value);
    for (const StringRead& r : c.strings) {
      SCOPED_TRACE(std::string(r.section) + "/" + r.key);
      // The backend is told of r.size characters only, and the 4 behind them must still be #
      // afterwards. For a size of 4 the string has 8 characters, the last 4 being the guard.
      std::string buf(r.size + 4, '#');
      ini->get_string(r.section, r.key, r.def, buf.data(), r.size);
      // c_str makes the comparison stop at the first zero, so a missing terminator would show up
      // as # signs in the text.
      EXPECT_EQ(r.want, std::string(buf.c_str()));
      EXPECT_EQ(std::string(4, '#'), buf.substr(r.size));  // nothing past the buffer
    }
    for (const IntRead& r : c.ints) {
      SCOPED_TRACE(std::string(r.section) + "/" + r.key);
      EXPECT_EQ(r.want, ini->get_int(r.section, r.key, r.def));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, IniTable, testing::ValuesIn(backends()), backend_name);

TEST(PortableIni, WritesChangeOnlyTheirLineAndInsertWithinTheSection) {
  TempDir dir;
  const std::string path = dir.file("x.ini");
  // Mixes both kinds of line end, spaces around an equals sign, a comment, a blank line and a last
  // line without an end, since a rewrite could disturb each of these.
  write_bytes(path, "; note\r\n[S]\r\nk = 1\r\n\r\n[T]\nx=2");
  PortableIni ini(path);
  // The names match without regard to case, but the line keeps its own spelling and spacing: only
  // the 1 after "k = " changes.
  ini.write_string("s", "K", "one");
  // The new key goes right after the last key of its section, ahead of the blank line that
  // separates it from [T].
  ini.write_string("S", "n", "3");
  // x=2 has no line end, so one must be put in before y=4 can follow. It is a bare line feed as in
  // the rest of that section.
  ini.write_string("T", "y", "4");
  ini.write_string("U", "z", "5");
  EXPECT_EQ("; note\r\n[S]\r\nk = one\r\nn=3\r\n\r\n[T]\nx=2\ny=4\n[U]\nz=5\n", read_bytes(path));
  EXPECT_FALSE(file_exists(path + ".tmp"));
}

// A save writes all its keys in one rewrite, working on the lines it keeps
// in memory; each write made alone by a reader that parses the file anew
// must give the same file.
TEST(PortableIni, ABatchOfWritesGivesTheFileThatWritesOneByOneGive) {
  const struct {
    const char* name;
    const char* file;
  } files[] = {
      {"crlf with blank lines between sections",
       "[General]\r\nime_enabled=1\r\n\r\n[DBFile]\r\ndb_list=a\r\n"},
      {"bare line feeds, no end on the last line", "; c\n[General]\nx = 1\n[Exclude]\nprograms=p"},
      {"a second section of the same name",
       "[general]\r\nIME_ENABLED = 3 \r\n[General]\r\nk=9\r\n"},
      {"a key line that a value turns into a section", "[General]\r\n[ime_enabled=0\r\nz=1\r\n"},
      {"empty", ""},
  };
  // Chosen so that a write changes what the next one finds. The key "[ime_enabled" with the value
  // "x]" gives the line "[ime_enabled=x]", which reads as a section header and so cuts General
  // short. ime_enabled is set to a long value and later to a short one, and Fresh is first created
  // and then extended.
  const std::vector<IniWrite> writes = {
      {"General", "ime_enabled", "12345678901234567890"},
      {"General", "[ime_enabled", "x]"},
      {"General", "new_key", " spaced "},
      {"DBFile", "tmp_db", ""},
      {"Exclude", "programs", "a;b"},
      {"Fresh", "k", "v"},
      {"General", "ime_enabled", "2"},
      {"Fresh", "j", "w"},
      {"z=1", "k", "in a section named by the line above"},
  };
  TempDir dir;
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    // Both names are reused for each entry, so the files are written anew before the two ways of
    // saving are compared.
    const std::string batch = dir.file("batch.ini"), single = dir.file("single.ini");
    write_bytes(batch, f.file);
    write_bytes(single, f.file);
    PortableIni(batch).write_strings(writes);
    for (const IniWrite& w : writes)
      PortableIni(single).write_string(w.section, w.key, w.value.c_str());
    EXPECT_EQ(read_bytes(single), read_bytes(batch));
    // And the kept lines are those of the file written: a further write agrees.
    PortableIni kept(batch);
    kept.write_strings(writes);
    kept.write_string("General", "after", "1");
    // The batch goes through a fresh object here as well; the sides now differ in whether the last
    // write works on lines kept in memory or on lines just read.
    PortableIni(single).write_strings(writes);
    PortableIni(single).write_string("General", "after", "1");
    EXPECT_EQ(read_bytes(single), read_bytes(batch));
  }
}

// ---------------------------------------------------------------------------
// SettingsStore

// The hook library's settings exports over a shared record of our own.
struct FakeLibrary final : HookLibrary {
  // Starts out zeroed. Tests write to it between create and finish to play a change made on the
  // library's side.
  HookData shared{};
  // The counts show that each hand-over happens exactly as often as it should, which the contents
  // of shared alone could not tell.
  int pushes = 0, pulls = 0, destroys = 0;
  void push(const Config* c) override {
    ++pushes;
    // Goes through config_init_all, and pull through config_read_all, so the tests see what these
    // functions make of the settings and not a plain copy of the struct.
    config_init_all(shared, c);
  }
  void pull(Config* c) override {
    ++pulls;
    config_read_all(shared, c);
  }
  void destroy_all() override { ++destroys; }
  void push_excluded_programs(const char* list) override {
    // Cuts a list that is too long to the room of the field and always ends it with a zero.
    std::snprintf(shared.excluded_programs, sizeof shared.excluded_programs, "%s", list);
  }
};

// Compares the whole struct, so bytes left behind the terminator of a text field count as well.
bool all_zero(const Config& c) {
  static const Config zero{};
  return std::memcmp(&c, &zero, sizeof c) == 0;
}

// Zero but for what a file without the keys reads as: the next words
// offered, the pairs beside the program.
bool zero_but_defaults(const Config& c, const std::string& dir) {
  // Works on a copy: the two fields with defaults are checked first, then cleared so that all_zero
  // can judge the rest. dir must end with its separator, because the expected path is just dir
  // followed by pairs.db.
  Config rest = c;
  const bool defaults = c.predict_next == 1 && std::string(c.pairs_db) == dir + "pairs.db";
  rest.predict_next = 0;
  std::memset(rest.pairs_db, 0, sizeof rest.pairs_db);
  return defaults && all_zero(rest);
}

// A program directory with ime.ini given by hand (null: none).
struct Program {
  // Holds the folder for as long as the Program lives. Tests declare the Program before the store,
  // so a store that saves in its destructor still finds the folder.
  TempDir root;
  std::string dir;  // with its trailing separator
  std::string exe;
  std::string ini;

  // With a null text the ini path is filled in but no file is made. sub places the program in a
  // folder of its own below the root.
  explicit Program(const char* ini_text, const std::string& sub = "") {
    std::filesystem::path d = root.path();
    if (!sub.empty()) {
      d /= sub;
      std::filesystem::create_directories(d);
    }
    // Only the path is needed; no such program file is ever created.
    exe = (d / "wordlark.exe").string();
    // Cutting off the file name keeps the separator in front of it, whichever kind the platform
    // uses.
    dir = exe.substr(0, exe.size() - std::strlen("wordlark.exe"));
    ini = dir + "ime.ini";
    if (ini_text) write_bytes(ini, ini_text);
  }
};

class Store : public testing::TestWithParam<Backend> {
 protected:
  // Belongs to the fixture, so each test gets a fresh one, and it outlives the stores in the test
  // bodies, whose destructors call it.
  FakeLibrary lib;
  // Opens the file anew, so that a check reads what was saved and not what the store's own IniFile
  // remembers.
  std::unique_ptr<IniFile> reopen(const Program& p) { return GetParam().open(p.ini.c_str()); }
};

TEST_P(Store, FirstStartCreatesAnEmptyFileAndASaveWritesEveryKeyInOrder) {
  Program p(nullptr);
  SettingsStore store(lib, GetParam().open);
  ASSERT_FALSE(file_exists(p.ini));
  ASSERT_TRUE(store.create(p.exe.c_str()));
  EXPECT_STREQ(p.ini.c_str(), store.ini_path);
  EXPECT_STREQ(p.dir.c_str(), store.program_dir);
  EXPECT_TRUE(file_exists(p.ini));
  // create makes the file but writes no defaults to it; the keys appear with the first save.
  EXPECT_EQ("", read_bytes(p.ini));
  EXPECT_TRUE(zero_but_defaults(store.config, p.dir));
  EXPECT_EQ(1, lib.pushes);
  EXPECT_TRUE(zero_but_defaults(lib.shared.config, p.dir));

  store.finish();
  EXPECT_EQ(1, lib.pulls);
  EXPECT_EQ(1, lib.destroys);
  const std::string text = read_bytes(p.ini);
  // The exact bytes are asked of the portable backend alone; the search for the keys in order
  // further down holds for every backend.
  if (std::string(GetParam().name) == "Portable") {
    EXPECT_EQ(
        "[General]\r\nime_enabled=0\r\nuse_ctrl_v_phaste_key=0\r\ntoolbar_x_pos=0\r\n"
        "toolbar_y_pos=0\r\nword_elements=\r\nmin_word_len=0\r\nmax_candstr_len=0\r\n"
        "predict_next=1\r\n"
        "[DBFile]\r\ntmp_db=\r\npairs_db=" + p.dir + "pairs.db\r\nfreq_tree_file=\r\ndb_list=\r\n"
        "[Exclude]\r\nprograms=" + std::string(kDefaultExcludedPrograms) + "\r\n",
        text);
  }
  const char* order[] = {"[General]",     "ime_enabled=",  "use_ctrl_v_phaste_key=",
                         "toolbar_x_pos=", "toolbar_y_pos=", "word_elements=",
                         "min_word_len=",  "max_candstr_len=", "predict_next=",
                         "[DBFile]",       "tmp_db=",          "pairs_db=",
                         "freq_tree_file=", "db_list=",        "[Exclude]",
                         "programs="};
  // Each search starts where the last key was found, so a key that stands too early counts as
  // missing. After a miss the position stays, and the keys that follow are still checked.
  size_t at = 0;
  for (const char* key : order) {
    size_t found = text.find(key, at);
    EXPECT_NE(std::string::npos, found) << key << " missing or out of order";
    if (found != std::string::npos) at = found;
  }
  auto ini = reopen(p);
  for (const char* key : {"ime_enabled", "use_ctrl_v_phaste_key", "toolbar_x_pos",
                          "toolbar_y_pos", "min_word_len", "max_candstr_len"})
    EXPECT_EQ("0", read_string(*ini, "General", key, "absent")) << key;
  EXPECT_EQ("", read_string(*ini, "General", "word_elements", "absent"));
  for (const char* key : {"tmp_db", "freq_tree_file", "db_list"})
    EXPECT_EQ("", read_string(*ini, "DBFile", key, "absent")) << key;
  EXPECT_EQ("absent", read_string(*ini, "General", "case_sensitive", "absent"));
}

TEST_P(Store, NumbersAreReadHandedOverAndWhatComesBackIsSaved) {
  Program p(
      "[General]\r\nime_enabled=2\r\nuse_ctrl_v_phaste_key=1\r\ntoolbar_x_pos=-8\r\n"
      "toolbar_y_pos=300\r\nmin_word_len=3\r\nmax_candstr_len=40\r\n");
  SettingsStore store(lib, GetParam().open);
  ASSERT_TRUE(store.create(p.exe.c_str()));
  EXPECT_EQ(2, store.config.ime_enabled);
  // The file spells this key phaste and the field paste. Changing the spelling in the file would
  // make existing files read as if the key were missing.
  EXPECT_EQ(1, store.config.use_ctrl_v_paste_key);
  EXPECT_EQ(-8, store.config.toolbar_x_pos);
  EXPECT_EQ(300, store.config.toolbar_y_pos);
  EXPECT_EQ(3, store.config.min_word_len);
  EXPECT_EQ(40, store.config.max_candstr_len);
  // A comparison of the whole struct also covers the fields that are not listed above.
  EXPECT_EQ(0, std::memcmp(&store.config, &lib.shared.config, sizeof(Config)));

  // The library's copy is the one saved.
  lib.shared.config.ime_enabled = 0;
  lib.shared.config.toolbar_x_pos = 1280;
  store.finish();
  auto ini = reopen(p);
  // The default of 9 differs from every value expected here, so a key that was not saved cannot
  // pass.
  EXPECT_EQ(0, ini->get_int("General", "ime_enabled", 9));
  EXPECT_EQ(1, ini->get_int("General", "use_ctrl_v_phaste_key", 9));
  EXPECT_EQ(1280, ini->get_int("General", "toolbar_x_pos", 9));
  EXPECT_EQ(300, ini->get_int("General", "toolbar_y_pos", 9));
  EXPECT_EQ(3, ini->get_int("General", "min_word_len", 9));
  EXPECT_EQ(40, ini->get_int("General", "max_candstr_len", 9));
}

// The next words and the pairs file: a file from before the keys gets
// both (the pairs beside the program), a value given holds, an empty
// pairs_db means no pairs; what the library hands back is saved.
TEST_P(Store, NextWordsAndPairsFileReadWithTheirDefaultsAndSaved) {
  struct Case {
    const char* ini;
    int32_t predict;
    const char* pairs;  // after the program's folder; null: empty
  } cases[] = {
      {"", 1, "pairs.db"},
      {"[General]\r\npredict_next=0\r\n", 0, "pairs.db"},
      {"[General]\r\npredict_next=1\r\n[DBFile]\r\npairs_db=./mine.db\r\n", 1, "mine.db"},
      {"[DBFile]\r\npairs_db=\r\n", 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    Program p(c.ini);
    // Hides nothing from the fixture but replaces its lib for this test, because the shared record
    // of one case must not carry over to the next.
    FakeLibrary library;
    SettingsStore store(library, GetParam().open);
    ASSERT_TRUE(store.create(p.exe.c_str()));
    const std::string want = c.pairs ? p.dir + c.pairs : std::string();
    EXPECT_EQ(c.predict, library.shared.config.predict_next);
    EXPECT_EQ(want, library.shared.config.pairs_db);
    // Turns 0 into 1 and 1 into 0, so a save that used the store's own copy instead of the
    // library's would show.
    library.shared.config.predict_next = 1 - c.predict;
    store.finish();
    auto ini = reopen(p);
    EXPECT_EQ(1 - c.predict, ini->get_int("General", "predict_next", 9));
    // The path is saved in its resolved form, so ./mine.db becomes a full path in the file. An
    // empty entry stays empty and is not replaced by the default.
    EXPECT_EQ(want, read_string(*ini, "DBFile", "pairs_db", "absent"));
  }
}

TEST_P(Store, CaseSensitiveIsReadButNeverWritten) {
  Program p("[General]\r\ncase_sensitive=1\r\n");
  SettingsStore store(lib, GetParam().open);
  ASSERT_TRUE(store.create(p.exe.c_str()));
  EXPECT_EQ(1, store.config.case_sensitive);
  EXPECT_EQ(1, lib.shared.config.case_sensitive);
  // Differs from the file on purpose: if the save wrote this key, the file would read 0 afterwards
  // instead of 1.
  lib.shared.config.case_sensitive = 0;
  store.finish();
  EXPECT_EQ(1, reopen(p)->get_int("General", "case_sensitive", 9));
}

// The excluded programs reach the library's shared data as ime.ini has
// them; a file without the key gets the password managers, an empty key
// means none, and a save writes the list back.
TEST_P(Store, ExcludedProgramsAreReadHandedOverAndSaved) {
  struct Case {
    const char* ini;
    std::string want;
  } cases[] = {
      {"[Exclude]\r\nprograms=Vault.exe; other.EXE\r\n", "Vault.exe; other.EXE"},
      {"[Exclude]\r\nprograms=\r\n", ""},
      {"[General]\r\nime_enabled=1\r\n", kDefaultExcludedPrograms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    Program p(c.ini);
    FakeLibrary library;
    SettingsStore store(library, GetParam().open);
    ASSERT_TRUE(store.create(p.exe.c_str()));
    EXPECT_EQ(c.want, library.shared.excluded_programs);
    store.finish();
    // In the last case the file had no such key, so the save puts the default list into it as an
    // ordinary value.
    EXPECT_EQ(c.want, read_string(*reopen(p), "Exclude", "programs", "absent"));
  }
}

TEST_P(Store, WordElementsAreSetByByteValueAndWrittenInAscendingOrder) {
  Program p("[General]\r\nword_elements=zyx\r\n");
  SettingsStore store(lib, GetParam().open);
  ASSERT_TRUE(store.create(p.exe.c_str()));
  // Walks all the entries, so a byte that set a neighbour or an entry beyond the byte values would
  // be noticed.
  for (int i = 0; i < kWordElementCount; ++i) {
    const int want = (i == 'x' || i == 'y' || i == 'z') ? 1 : 0;
    EXPECT_EQ(want, store.config.word_elements[i]) << i;
    // Handed to the library, which puts its default classes on top.
    EXPECT_EQ(want, lib.shared.config.word_elements[i]) << i;
  }
  // Any non-zero entry counts; those with no character of a line are left out.
  lib.shared.config.word_elements['a'] = 7;
  lib.shared.config.word_elements[0] = 1;
  lib.shared.config.word_elements[256] = 1;
  lib.shared.config.word_elements['\n'] = 1;
  lib.shared.config.word_elements['\r'] = 1;
  store.finish();
  // Eight entries are set by now and four are written. A zero byte would end the value early, a
  // line end would split its line, and 256 is no byte at all.
  EXPECT_EQ("axyz", read_string(*reopen(p), "General", "word_elements"));
}

TEST_P(Store, AByteAbove127SetsExactlyItsOwnEntry) {
  for (int value : {128, 200, 255}) {
    SCOPED_TRACE(value);
    FakeLibrary local;
    // Where char is signed the value 200 is stored as -56, so an index taken from the char without
    // a cast to unsigned would fall outside the table.
    const std::string ch(1, static_cast<char>(value));
    Program p(("[General]\r\nword_elements=" + ch + "\r\n").c_str());
    SettingsStore store(local, GetParam().open);
    ASSERT_TRUE(store.create(p.exe.c_str()));
    int set = 0;
    // A sum of 1 together with the check on the entry itself proves that no other entry was set.
    for (int e : store.config.word_elements) set += e;
    EXPECT_EQ(1, set);
    EXPECT_EQ(1, store.config.word_elements[value]);
    store.finish();
    EXPECT_EQ(ch, read_string(*reopen(p), "General", "word_elements"));
  }
}

TEST_P(Store, DictionaryPathsAreResolvedAndTheListNormalised) {
  // Empty entries before or between paths are dropped, but commas after the last path leave one
  // empty entry at the end: "a,b," stays as it is, and "./a,,.\b,," becomes two paths and a single
  // comma. A list of commas alone becomes empty.
  struct Case {
    const char* db_list;
    std::vector<const char*> want;  // joined with ','; "DIR/" stands for the program directory
  } cases[] = {
      {",./a,,./b", {"DIR/a", "DIR/b"}},
      {"a,b,", {"a", "b", ""}},
      {"", {}},
      {",,,", {}},
      {"./a,,.\\b,,", {"DIR/a", "DIR/b", ""}},
      {"../a,./b,C:\\c", {"../a", "DIR/b", "C:\\c"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.db_list);
    FakeLibrary local;
    Program p(("[DBFile]\r\nfreq_tree_file=./freq.db\r\ntmp_db=.\\tmp.db\r\ndb_list=" +
               std::string(c.db_list) + "\r\n")
                  .c_str(),
              "p" + std::to_string(n++));
    std::string want;
    for (size_t i = 0; i < c.want.size(); ++i) {
      const char* w = c.want[i];
      if (i > 0) want += ',';
      // p.dir already ends with its separator, so the 4 characters of "DIR/" are skipped as a
      // whole.
      want += std::strncmp(w, "DIR/", 4) == 0 ? p.dir + (w + 4) : w;
    }
    SettingsStore store(local, GetParam().open);
    ASSERT_TRUE(store.create(p.exe.c_str()));
    EXPECT_EQ(p.dir + "freq.db", store.config.freq_tree_file);
    EXPECT_EQ(p.dir + "tmp.db", store.config.tmp_db);
    EXPECT_EQ(want, store.config.db_list);
    EXPECT_STREQ(store.config.db_list, local.shared.config.db_list);
    store.finish();
    // The file holds the resolved and normalised list after the save, no longer the text it was
    // read from.
    EXPECT_EQ(want, read_string(*reopen(p), "DBFile", "db_list"));
  }
}

// The resolved forms below are sized from the program directory's length so
// that each lands on, or one past, the room of its field.
TEST_P(Store, ResolvedPathsThatDoNotFitNeverOverflow) {
  Program p(nullptr);
  const size_t dir_len = p.dir.size();
  // The list built below has kDbListChars + 8 - 2 * dir_len characters. From a directory of 5
  // characters on that is less than kDbListChars, so it can be read whole and only resolving makes
  // it too long.
  ASSERT_GE(dir_len, 5u);
  ASSERT_LT(dir_len, 200u);
  // With a directory of 30 characters this is 230 times f and gives 260 in all, which leaves one
  // place for the terminator. The next value has 231 times t and is one too long.
  const std::string fits = std::string(kPathChars - 1 - dir_len, 'f');       // resolved: 260
  const std::string too_long = "./" + std::string(kPathChars - dir_len, 't');  // resolved: 261
  // a: fills the list with the "s" entry to the last char; bb: one too many.
  const std::string a(kDbListChars - 1 - 1 - (dir_len + 1) - dir_len, 'a');
  // The order matters: bb does not fit after the first entry, but s, one character shorter, still
  // does. An entry without room is thus left out by itself and does not end the list.
  const std::string list = "./" + a + ",./bb,./s";
  ASSERT_LT(list.size(), static_cast<size_t>(kDbListChars));
  write_bytes(p.ini, "[DBFile]\r\nfreq_tree_file=./" + fits + "\r\ntmp_db=" + too_long +
                         "\r\ndb_list=" + list + "\r\n");
  SettingsStore store(lib, GetParam().open);
  ASSERT_TRUE(store.create(p.exe.c_str()));
  EXPECT_EQ(p.dir + fits, store.config.freq_tree_file);
  EXPECT_EQ(too_long, store.config.tmp_db);  // left as read
  const std::string want = p.dir + a + "," + p.dir + "s";
  // Confirms the sum behind the length of a: two directories, a, the comma and the s fill the
  // field up to its terminator.
  EXPECT_EQ(static_cast<size_t>(kDbListChars - 1), want.size());
  EXPECT_EQ(want, store.config.db_list);
  // Keeps the destructor from pulling and saving, which is not part of this test.
  store.release_without_finish();

  // A single entry that cannot fit once resolved leaves an empty list.
  FakeLibrary local;
  // The entry has kDbListChars - 1 characters as written, the most that can be read whole.
  // Resolving swaps its first 2 characters for the directory, which is longer.
  Program q(("[DBFile]\r\ndb_list=./" + std::string(kDbListChars - 3, 'a') + "\r\n").c_str());
  SettingsStore other(local, GetParam().open);
  ASSERT_TRUE(other.create(q.exe.c_str()));
  EXPECT_STREQ("", other.config.db_list);
  other.release_without_finish();
}

INSTANTIATE_TEST_SUITE_P(Backends, Store, testing::ValuesIn(backends()), backend_name);

TEST(SettingsStore, ResolvesOnlyALeadingDotSeparator) {
  FakeLibrary lib;
  SettingsStore store(lib, open_portable_ini);
  // Set by hand instead of through create, so the Windows form of a path can be tested on every
  // platform.
  std::strcpy(store.program_dir, "C:\\prog\\");
  // Only the first two characters decide. ".//a" loses its "./" and keeps the second slash, "./"
  // alone gives the directory itself, and a "./" further inside a path stays.
  const struct {
    const char* value;
    const char* want;
  } cases[] = {
      {"./a.db", "C:\\prog\\a.db"},  {".\\a.db", "C:\\prog\\a.db"}, {"./", "C:\\prog\\"},
      {".//a", "C:\\prog\\/a"},      {"../a.db", "../a.db"},       {"..\\a", "..\\a"},
      {".", "."},                    {"..", ".."},                 {".a", ".a"},
      {"a.db", "a.db"},              {"/abs/a.db", "/abs/a.db"},   {"C:\\x\\a.db", "C:\\x\\a.db"},
      {"x/./a", "x/./a"},            {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, store.resolve_path(c.value)) << c.value;
  store.release_without_finish();
}

// Counts what reaches the file, and reads every value as its default.
struct IniLog {
  // Counted apart from the calls, so that a test can tell an ini that was opened but never used
  // from one that was never opened.
  int opens = 0;
  int calls = 0;
};
class RecordingIni final : public IniFile {
 public:
  explicit RecordingIni(IniLog* log) : log_(log) {}
  int get_int(const char*, const char*, int def) const override {
    ++log_->calls;
    return def;
  }
  void get_string(const char*, const char*, const char* def, char* buf,
                  uint32_t size) const override {
    ++log_->calls;
    // Cuts the default to the buffer and ends it with a zero, as the real backends do.
    std::snprintf(buf, size, "%s", def);
  }
  void write_string(const char*, const char*, const char*) override { ++log_->calls; }

 private:
  // Not owned. The log lives in the test, so its counts can still be read when this object is
  // gone, and the const methods can count through the pointer.
  IniLog* log_;
};
// The opener keeps only the pointer, so the log must outlive it and every ini it makes.
IniOpener recording(IniLog* log) {
  return [log](const char*) {
    ++log->opens;
    return std::make_unique<RecordingIni>(log);
  };
}

#ifndef _WIN32
// A directory whose path, without its separator, has exactly `length` characters.
std::string directory_of_length(const TempDir& root, size_t length) {
  std::string path = root.path().string();
  while (path.size() < length) {
    // Cannot go below zero, because the loop runs only while the path is shorter than length.
    const size_t room = length - path.size() - 1;  // less the separator
    // Taking 150 only when more than 200 are left keeps the rest from becoming too small: with 201
    // left, the next round still has 201 - 150 - 1 = 50 for a name.
    const size_t part = room > 200 ? 150 : room;     // name parts stay below 255
    path += "/" + std::string(part, 'd');
  }
  std::filesystem::create_directories(path);
  return path;
}

TEST(SettingsStore, AnIniPathOfUpTo260CharactersIsAccepted) {
  TempDir root;
  for (size_t dir_chars : {252u, 253u}) {  // ini path: dir, separator, "ime.ini"
    SCOPED_TRACE(dir_chars);
    const std::string dir = directory_of_length(root, dir_chars);
    const std::string exe = dir + "/wordlark.exe";
    FakeLibrary lib;
    IniLog log;
    SettingsStore store(lib, recording(&log));
    // 252 + 1 + 7 makes 260 and is accepted; one more character in the directory makes 261 and is
    // refused.
    const bool fits = dir_chars + 1 + 7 <= 260;
    EXPECT_EQ(fits, store.create(exe.c_str()));
    // A refused path leaves the field empty instead of cut short, and nothing is opened or pushed
    // for it.
    EXPECT_EQ(fits ? dir + "/ime.ini" : "", store.ini_path);
    EXPECT_EQ(fits ? 1 : 0, log.opens);
    EXPECT_EQ(fits ? 1 : 0, lib.pushes);
    store.release_without_finish();
  }
}
#endif

TEST(SettingsStore, WithoutAnIniPathNothingIsReadHandedOverOrWritten) {
  TempDir root;
  const std::string missing_dir = (root.path() / "missing" / "wordlark.exe").string();
  // Three ways to end up without an ini path: no program path at all, a name without a directory,
  // and a directory that does not exist.
  const char* exe_paths[] = {nullptr, "wordlark.exe", missing_dir.c_str()};
  for (const char* exe : exe_paths) {
    SCOPED_TRACE(exe ? exe : "(null)");
    FakeLibrary lib;
    IniLog log;
    {
      SettingsStore store(lib, recording(&log));
      EXPECT_FALSE(store.create(exe));
      EXPECT_STREQ("", store.ini_path);
      EXPECT_STREQ("", store.program_dir);
      EXPECT_TRUE(all_zero(store.config));
      // Both calls must do without an ini when create has failed; the counts after the block show
      // that they open none.
      store.save_ini();
      store.finish();
    }
    EXPECT_EQ(0, log.opens);
    EXPECT_EQ(0, log.calls);
    EXPECT_EQ(0, lib.pushes);
    EXPECT_EQ(1, lib.destroys);  // finish ran once, the destructor did not repeat it
  }
  // Nor may the failed create have made the missing directory.
  EXPECT_FALSE(file_exists((root.path() / "missing").string()));
}

TEST(SettingsStore, TheDestructorFinishesUnlessReleasedOrFinished) {
  enum class End { destructor, released, finished };
  // The store is built in an inner block, so that its destructor has run before the counts and the
  // file are looked at.
  for (End end : {End::destructor, End::released, End::finished}) {
    SCOPED_TRACE(static_cast<int>(end));
    Program p(nullptr);
    FakeLibrary lib;
    {
      SettingsStore store(lib, open_portable_ini);
      ASSERT_TRUE(store.create(p.exe.c_str()));
      if (end == End::released) store.release_without_finish();
      if (end == End::finished) store.finish();
    }
    const int want = end == End::released ? 0 : 1;
    EXPECT_EQ(want, lib.pulls);
    EXPECT_EQ(want, lib.destroys);
    // create leaves the file empty, so any byte in it must come from the save that finish does.
    EXPECT_EQ(want == 1, !read_bytes(p.ini).empty());
  }
}

}  // namespace
}  // namespace wordlark
