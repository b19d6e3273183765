/*
 * Runs the command line tool inside the test process and checks its exit code, both output streams
 * and the bytes left on disk. run() feeds arguments and input to dict_tool_main, while
 * words_file() and lines() build the expected file and listing from the same words. The exit codes
 * expected here are 0 for success, 1 for bad usage or a refused file or text, 2 for a malformed
 * dictionary, and 3 when there was nothing to change. The image builder is also tested directly,
 * without the tool.
 */
#include "tools/wordlark_dict/dict_tool.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dict_bytes.h"
#include "temp_dir.h"
#include "tools/wordlark_dict/dict_build.h"

namespace wordlark {
namespace {

using test::content_of;
using test::dict_of;
using test::kEnd;
using test::kMarker;
using test::read_bytes;
using test::rec;
using test::TempDir;
using test::write_bytes;

using Words = std::vector<std::string>;
using Records = std::vector<std::pair<std::string, std::string>>;

const std::string kHeader = kDefaultHeaderText;
// 16 header characters, the 3-byte region marker and the one-byte end mark make 20. The marker
// starts with 0xCC too, the same byte as the end mark.
const std::string kEmptyImage("vellum_data_file\xCC\x77\x3D\xCC", 20);

// What the builder must produce for these words, made by the test helpers.
std::string words_file(const Words& words) {
  // Each word becomes its own value. Callers pass the words already in the order they expect in
  // the file, without duplicates.
  Records r;
  for (const auto& w : words) r.emplace_back(w, w);
  return dict_of(r, kHeader);
}

// `list` / `find` output for records whose value is the key.
std::string lines(const Words& words) {
  // Nothing is escaped here, so it suits only words free of tabs, line breaks and backslashes.
  std::string s;
  for (const auto& w : words) s += w + "\t" + w + "\n";
  return s;
}

struct Result {
  int code;
  std::string out;
  std::string err;
};

// Calls the tool as a shell would, with the program name as first argument. input stands in for
// standard input and is empty unless given.
Result run(const Words& args, const std::string& input = "") {
  Words all = {"wordlark-dict"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, so they are taken only once it is complete: a
  // later insertion could move the strings and leave them dangling.
  for (auto& s : all) argv.push_back(&s[0]);
  // The closing null follows the convention for main and is not counted, because the argument
  // count comes from `all`.
  argv.push_back(nullptr);
  std::istringstream in(input);
  std::ostringstream out, err;
  const int code = dict_tool_main(static_cast<int>(all.size()), argv.data(), in, out, err);
  return {code, out.str(), err.str()};
}

// db is only a path at first. googletest makes a new fixture object for each test, so every test
// starts without that file and writes or creates it itself.
class DictTool : public testing::Test {
 protected:
  TempDir dir;
  std::string db = dir.file("d.db");
};

// ---- the image builder ----

TEST(DictBuildImage, EmptyAndOneWordImagesAreExact) {
  EXPECT_EQ(kEmptyImage, dict_empty_image());
  // Spelled out byte by byte, so the builder is held to the format independently of the rec()
  // helper. The explicit length is needed because the record contains zero bytes.
  const std::string abc("\x01\x33\x00\x61\x62\x63\x00\x33\x00\x61\x62\x63\x00", 13);
  EXPECT_EQ(std::string("vellum_data_file\xCC\x77\x3D", 19) + abc + "\xCC",
            dict_build_image({"abc"}));
}

TEST(DictBuildImage, KeepsWordsOnlySortedByByteOnce) {
  // A word consists of ASCII letters, digits, '_' and '#'. One other byte drops the whole entry:
  // "x\t" is not trimmed to "x". Order is by byte value, '#' < '0' < 'A' < '_' < 'a', and
  // duplicates must match exactly, so "Dup" and "dup" both stay. With nothing left the result is a
  // dictionary without records, not an error.
  struct Case {
    const char* name;
    Words in;
    Words want;
  } cases[] = {
      {"byte order", {"b", "B", "a", "A", "_", "#1", "0"}, {"#1", "0", "A", "B", "_", "a", "b"}},
      {"not words", {"", "a b", "a-b", "caf\xC3\xA9", "x\t", "ok"}, {"ok"}},
      {"duplicates", {"dup", "dup", "Dup", "dup"}, {"Dup", "dup"}},
      {"two-digit lengths", {"abcdefghijkl", "ab"}, {"ab", "abcdefghijkl"}},
      {"nothing left", {"-", " "}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(words_file(c.want), dict_build_image(c.in));
  }
}

// ---- create / build ----

TEST_F(DictTool, CreateMakesEmptyDictionaryAndNeverReplaces) {
  Result r = run({"create", db});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ(kEmptyImage, read_bytes(db));

  const std::string other = dir.file("other.db");
  write_bytes(other, "keep me");
  // An existing path is refused whether or not it holds a dictionary, and a directory gets its own
  // message.
  struct Case {
    std::string path;
    const char* cause;
  } cases[] = {
      {db, "file exists"},
      {other, "file exists"},
      {dir.path().string(), "is a directory"},
      {dir.file("missing") + "/x.db", "cannot create (no such directory)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    r = run({"create", c.path});
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find(c.path + ": " + c.cause)) << r.err;
  }
  EXPECT_EQ(kEmptyImage, read_bytes(db));
  EXPECT_EQ("keep me", read_bytes(other));
  // The missing parent directory is not created on the way.
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

TEST_F(DictTool, BuildFromFileOrStandardInput) {
  // Mixes CRLF and LF ends, a blank line and a last line without an end. Only "not a word" counts
  // as skipped; the blank line and the second "beta" are dropped silently, which leaves 4 words
  // and 1 skipped.
  const std::string list = "beta\r\nAlpha\r\nalpha\r\n\r\nbeta\nnot a word\ngamma";
  const std::string want = words_file({"Alpha", "alpha", "beta", "gamma"});
  write_bytes(dir.file("words.txt"), list);
  // The list comes from a file, from "-", or from standard input when no list is named. Each case
  // has its own target because build refuses an existing one.
  struct Case {
    Words args;
    std::string input;
  } cases[] = {
      {{"build", dir.file("a.db"), dir.file("words.txt")}, ""},
      {{"build", dir.file("b.db"), "-"}, list},
      {{"build", dir.file("c.db")}, list},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    const Result r = run(c.args, c.input);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("4 words (1 skipped: not a word)\n", r.out);
    EXPECT_EQ(want, read_bytes(c.args[1]));
  }
}

TEST_F(DictTool, BuildRefusesExistingPathAndMissingList) {
  write_bytes(db, "keep me");
  Result r = run({"build", db, "-"}, "word\n");
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.err.find(db + ": file exists")) << r.err;
  EXPECT_EQ("keep me", read_bytes(db));

  const std::string fresh = dir.file("fresh.db");
  const std::string list = dir.file("no-such-list.txt");
  r = run({"build", fresh, list});
  EXPECT_EQ(1, r.code);
  EXPECT_NE(std::string::npos, r.err.find(list + ": no such file")) << r.err;
  // An unreadable list must not leave an empty or partial dictionary behind, which would block the
  // next build at that path.
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

// ---- list / find ----

TEST_F(DictTool, ListEscapesTextsInFileOrder) {
  // Tab, line feed, carriage return and backslash are escaped while a space is not. The only raw
  // tab on an output line is therefore the one between key and value.
  write_bytes(db, dict_of({{"a\tb", "x\\y"}, {"c", "one\ntwo\r"}, {"d e", "f"}}, kHeader));
  const Result r = run({"list", db});
  EXPECT_EQ(0, r.code) << r.err;
  EXPECT_EQ("a\\tb\tx\\\\y\nc\tone\\ntwo\\r\nd e\tf\n", r.out);

  write_bytes(db, kEmptyImage);
  EXPECT_EQ("", run({"list", db}).out);
}

TEST_F(DictTool, ListStopsAtEmptyValueNamingItsOffset) {
  write_bytes(db, dict_of({{"a", "1"}, {"b", ""}, {"c", "3"}}));
  const Result r = run({"list", db});
  EXPECT_EQ(2, r.code);
  // "b" is still printed with its empty value, but "c" is not reached.
  EXPECT_EQ("a\t1\nb\t\n", r.out);
  // 3 marker bytes plus the 9 bytes of the first record give offset 12, where the record "b"
  // starts.
  const size_t at = kMarker.size() + rec("a", "1").size();
  EXPECT_NE(std::string::npos, r.err.find("offset " + std::to_string(at))) << r.err;
}

TEST_F(DictTool, FindFoldsAsciiCaseUnlessAskedNotTo) {
  write_bytes(db, words_file({"Apple", "aPPle", "apple", "apricot", "banana"}));
  // Finding nothing is still success: "AP" with --case prints no lines and returns 0, since
  // "Apple" has a small second letter. "bananas" is longer than the stored "banana" and so does
  // not match it.
  struct Case {
    const char* prefix;
    bool exact;
    Words want;
  } cases[] = {
      {"ap", false, {"Apple", "aPPle", "apple", "apricot"}},
      {"AP", false, {"Apple", "aPPle", "apple", "apricot"}},
      {"apple", false, {"Apple", "aPPle", "apple"}},
      {"ap", true, {"apple", "apricot"}},
      {"aP", true, {"aPPle"}},
      {"AP", true, {}},
      {"bananas", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.prefix) + (c.exact ? " --case" : ""));
    const Result r = c.exact ? run({"find", db, c.prefix, "--case"}) : run({"find", db, c.prefix});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ(lines(c.want), r.out);
  }
}

// ---- add / delete ----

TEST_F(DictTool, AddInsertsSortedOrLeavesFileAlone) {
  const std::string before = words_file({"abc", "abe"});
  // Successful cases cover a place in the middle, at the front ("A" sorts before "abc") and at the
  // end. Code 3 means the key is present and keeps its old value; code 1 means the key or value
  // cannot be stored.
  struct Case {
    std::string key, value;
    int code;
    std::string after;
  } cases[] = {
      {"abd", "X", 0, dict_of({{"abc", "abc"}, {"abd", "X"}, {"abe", "abe"}}, kHeader)},
      {"A", "a", 0, dict_of({{"A", "a"}, {"abc", "abc"}, {"abe", "abe"}}, kHeader)},
      {"abz", "z", 0, dict_of({{"abc", "abc"}, {"abe", "abe"}, {"abz", "z"}}, kHeader)},
      {"abc", "other", 3, before},
      {"abf", "", 1, before},
      {"", "v", 1, before},
      {"a\xCC", "v", 1, before},
      {"k", "v\x01w", 1, before},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + "=" + c.value);
    // Rewritten for each case, so no addition affects the next one.
    write_bytes(db, before);
    const Result r = run({"add", db, c.key, c.value});
    EXPECT_EQ(c.code, r.code) << r.err;
    // An error message appears exactly when the code is 1; finding the key already present is
    // silent.
    EXPECT_EQ(c.code == 1, !r.err.empty()) << r.err;
    // Refused additions are compared byte for byte with the original file, successful ones through
    // content_of.
    EXPECT_EQ(c.after, c.code == 0 ? content_of(read_bytes(db)) : read_bytes(db));
  }
}

TEST_F(DictTool, DeleteTakesOnlyTheExactKey) {
  const std::string before = words_file({"abc", "abd", "abde"});
  // "abd" is a prefix of "abde", so deleting either must spare the other. A mere prefix ("ab"),
  // another case ("ABD") or a longer text ("abdef") finds no key and gives code 3.
  struct Case {
    const char* key;
    int code;
    Words left;
  } cases[] = {
      {"abd", 0, {"abc", "abde"}},
      {"abde", 0, {"abc", "abd"}},
      {"abc", 0, {"abd", "abde"}},
      {"ab", 3, {"abc", "abd", "abde"}},
      {"ABD", 3, {"abc", "abd", "abde"}},
      {"abdef", 3, {"abc", "abd", "abde"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    write_bytes(db, before);
    const Result r = run({"delete", db, c.key});
    EXPECT_EQ(c.code, r.code) << r.err;
    if (c.code == 3) {
      EXPECT_EQ(before, read_bytes(db));
    }
    EXPECT_EQ(lines(c.left), run({"list", db}).out);
    // Whatever deletion leaves behind the end mark must still check clean.
    EXPECT_EQ(0, run({"check", db}).code);
  }
}

// ---- import-words ----

TEST_F(DictTool, ImportWordsCountsNewWordsOnce) {
  // Any byte outside the word characters separates words, a zero byte included, so "after" is
  // still found. The two bytes of the accented letter end "caf", which is kept, whereas the
  // builder drops such an entry whole. The length 45 carries the text past its embedded zero.
  const std::string text = std::string("the cat\r\nsat on the mat; caf\xC3\xA9 x_1 #tag\0after", 45);
  const Words all = {"#tag", "after", "caf", "cat", "mat", "on", "sat", "the", "x_1"};
  write_bytes(dir.file("text.txt"), text);
  struct Case {
    Words args;
    std::string input;
  } cases[] = {
      {{"import-words", db, dir.file("text.txt")}, ""},
      {{"import-words", db}, text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    write_bytes(db, words_file({"cat"}));
    Result r = run(c.args, c.input);
    EXPECT_EQ(0, r.code) << r.err;
    // The text has nine different words; "cat" is already stored and the second "the" does not
    // count again, which leaves 8.
    EXPECT_EQ("8\n", r.out);
    EXPECT_EQ(lines(all), run({"list", db}).out);

    // A second import of the same text must add nothing and leave the file identical to the byte.
    const std::string once = read_bytes(db);
    r = run(c.args, c.input);
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_EQ("0\n", r.out);
    EXPECT_EQ(once, read_bytes(db));
  }
}

TEST_F(DictTool, ImportWordsLeavesDictionaryAloneWithoutText) {
  write_bytes(db, words_file({"cat"}));
  const std::string text = dir.file("no-such-text.txt");
  const Result r = run({"import-words", db, text});
  EXPECT_EQ(1, r.code);
  // The message names the text file, not the dictionary, as the cause.
  EXPECT_NE(std::string::npos, r.err.find(text + ": no such file")) << r.err;
  EXPECT_EQ(words_file({"cat"}), read_bytes(db));
}

// ---- check ----

TEST_F(DictTool, CheckAcceptsWellFormedFiles) {
  // The header before the marker is optional, and zero bytes behind the end mark are accepted. The
  // wording stays "records" even for one.
  struct Case {
    const char* name;
    std::string bytes;
    const char* out;
  } cases[] = {
      {"empty", kEmptyImage, "0 records\n"},
      {"built", words_file({"a", "b", "c"}), "3 records\n"},
      {"no header, zero tail", dict_of({{"k", "v"}}) + std::string(40, '\0'), "1 records\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(db, c.bytes);
    const Result r = run({"check", db});
    EXPECT_EQ(0, r.code) << r.out;
    EXPECT_EQ(c.out, r.out);
  }
}

TEST_F(DictTool, CheckNamesOffsetOfEachFault) {
  const std::string a = rec("a", "a");  // 9 bytes
  const std::string abc = rec("abc", "abc");
  const uint32_t first = static_cast<uint32_t>(kMarker.size());
  // 3 + 9 = 12. For the case without an end mark this is also the end of the file.
  const uint32_t second = first + static_cast<uint32_t>(a.size());
  // Each offset names the faulty record or byte, or 0 when no region marker is found, as when a
  // zero byte precedes it. 4000000000 fits an unsigned 32-bit number but not a signed one. The
  // eleven-digit text has the value 1 and is refused for its form. With two 0xCC bytes the earlier
  // one is the fault. Stray bytes are measured up to the next start or end byte, so "zz" at 3 puts
  // the following end mark at 5.
  struct Case {
    const char* name;
    std::string bytes;
    uint32_t offset;
    const char* cause;
  } cases[] = {
      {"unsorted", kMarker + rec("b", "b") + a + kEnd, second, "keys not ascending"},
      {"duplicate", kMarker + a + a + kEnd, second, "duplicate key"},
      {"empty value", kMarker + rec("a", "") + kEnd, first, "empty value"},
      {"no end mark", kMarker + a, second, "no end mark"},
      // Cut just before the value's 0x00: the text fills the room exactly.
      {"truncated before end mark", kMarker + abc.substr(0, 12) + kEnd, first,
       "value length 3 runs past the end mark"},
      {"truncated file", kMarker + abc.substr(0, 12), first,
       "value length 3 runs past the end of the file"},
      {"no zero after value", kMarker + abc.substr(0, 12) + "x" + kEnd, first,
       "no 0x00 byte after the value"},
      {"absurd length", kMarker + std::string("\x01" "4000000000\0abc\0" "3\0abc\0", 22) + kEnd,
       first, "key length 4000000000 runs past"},
      {"eleven digits", kMarker + std::string("\x01" "00000000001\0a\0" "1\0a\0", 19) + kEnd,
       first, "bad key length text"},
      {"0xCC in key", kMarker + rec("a\xCC" "b", "v") + kEnd, first, "0xCC byte inside the key"},
      {"0x01 in value", kMarker + rec("k", "v\x01w") + kEnd, first, "0x01 byte inside the value"},
      {"early end mark", kMarker + a + kEnd + rec("b", "b") + kEnd, second,
       "0xCC byte before the end mark"},
      {"stray bytes", kMarker + "zz" + a + kEnd, first, "2 bytes that are no record"},
      {"stray bytes, then early end mark", kMarker + "zz" + kEnd + a + kEnd, first + 2,
       "0xCC byte before the end mark"},
      {"no region marker", "just some text\n", 0, "no region marker"},
      {"marker after a zero byte", std::string("ab\0", 3) + kMarker + kEnd, 0, "no region marker"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(db, c.bytes);
    const Result r = run({"check", db});
    EXPECT_EQ(2, r.code) << r.out;
    // Only one expected line is searched for, so a case may report further faults besides it.
    EXPECT_NE(std::string::npos, r.out.find("offset " + std::to_string(c.offset) + ": " + c.cause))
        << r.out;
    // check only reads, even when it finds faults.
    EXPECT_EQ(c.bytes, read_bytes(db));
  }
}

TEST_F(DictTool, CheckCountsRecordsPastFaults) {
  // The second record is at 3 + 9 = 12 and has two faults, an empty value and a key below "b".
  // Both are reported at that offset, and the walk goes on, so all three records are counted.
  write_bytes(db, kMarker + rec("b", "b") + rec("a", "") + rec("c", "c") + kEnd);
  const Result r = run({"check", db});
  EXPECT_EQ(2, r.code);
  EXPECT_EQ("offset 12: empty value\noffset 12: keys not ascending\n3 records\n", r.out);
}

// ---- repair ----

// Repair keeps every whole record with storable texts and a value, the
// first of each key, sorted, behind the old header; a copy of the original
// goes first beside it. The mended file then checks.
TEST_F(DictTool, RepairKeepsEveryWholeRecordAndCopiesTheOriginalFirst) {
  const std::string a = rec("a", "a");
  const std::string b = rec("b", "b");
  const std::string abc = rec("abc", "abc");
  // The wanted words are compared as key and value alike, so the duplicate case proves that the
  // first value "a" survived and not "other". In the cut case the record's closing zero is
  // missing, yet the whole record behind it is still found. Records after an early end mark are
  // kept as well.
  struct Case {
    const char* name;
    std::string bytes;
    Words want;
  } cases[] = {
      {"unsorted", kHeader + kMarker + b + a + kEnd, {"a", "b"}},
      {"duplicate: the first stays", kMarker + a + rec("a", "other") + kEnd, {"a"}},
      {"empty value", kMarker + rec("a", "") + b + kEnd, {"b"}},
      {"no end mark", kMarker + b + a, {"a", "b"}},
      {"0xCC in key", kMarker + rec("a\xCC" "b", "v") + b + kEnd, {"b"}},
      {"0x01 in value", kMarker + rec("k", "v\x01w") + b + kEnd, {"b"}},
      {"early end mark", kMarker + a + kEnd + b + kEnd, {"a", "b"}},
      {"stray bytes", kMarker + "zz" + a + kEnd, {"a"}},
      {"cut record, then whole ones", kMarker + abc.substr(0, 12) + "x" + b + kEnd, {"b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes away the previous case's copy, so the one compared below must come from this repair.
    std::filesystem::remove(db + ".damaged");
    write_bytes(db, c.bytes);
    const Result r = run({"repair", db});
    EXPECT_EQ(0, r.code) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("kept " + std::to_string(c.want.size()) + " records"))
        << r.out;
    EXPECT_EQ(c.bytes, read_bytes(db + ".damaged"));
    EXPECT_EQ(0, run({"check", db}).code) << run({"check", db}).out;
    EXPECT_EQ(lines(c.want), run({"list", db}).out);
    // Whatever stood before the marker must reappear unchanged. Only the first case has a header;
    // in the others this text is empty and the comparison holds trivially.
    const std::string header = c.bytes.substr(0, c.bytes.find(kMarker));
    EXPECT_EQ(header, read_bytes(db).substr(0, header.size()));
  }
}

TEST_F(DictTool, RepairLeavesSoundAndHopelessFilesAlone) {
  write_bytes(db, words_file({"a", "b"}));
  const Result sound = run({"repair", db});
  // Code 3 tells a sound file apart from a mended one, which gives 0.
  EXPECT_EQ(3, sound.code);
  EXPECT_EQ("2 records, nothing to mend\n", sound.out);
  EXPECT_EQ(words_file({"a", "b"}), read_bytes(db));

  write_bytes(db, "just some text\n");
  const Result hopeless = run({"repair", db});
  EXPECT_EQ(1, hopeless.code);
  EXPECT_NE(std::string::npos, hopeless.err.find("no region marker")) << hopeless.err;
  EXPECT_EQ("just some text\n", read_bytes(db));
  // Both repairs used the same path, so this covers the sound file as well: no copy is made unless
  // something is mended.
  EXPECT_FALSE(std::filesystem::exists(db + ".damaged"));
}

// ---- bad input and usage ----

TEST_F(DictTool, BadFilesAreRefusedByNameAndLeftAlone) {
  const std::string missing = dir.file("missing.db");
  const std::string empty = dir.file("empty.db");
  const std::string text = dir.file("text.db");
  const std::string no_end = dir.file("no-end.db");
  write_bytes(empty, "");
  write_bytes(text, "hello\n");
  write_bytes(no_end, kMarker + rec("a", "a"));
  struct File {
    std::string path;
    const char* cause;
    // Read well but no dictionary: check reports problems instead, and
    // list calls it not well-formed.
    bool check_opens;
  } files[] = {
      {missing, "no such file", false},
      {empty, "empty file", false},
      {dir.path().string(), "is a directory", false},
      {text, "not a dictionary (no region marker)", true},
      {no_end, "not a dictionary (no end mark)", true},
  };
  for (const auto& f : files) {
    // The missing path and the directory have no bytes to compare before and after.
    const bool is_file = std::filesystem::is_regular_file(f.path);
    const std::string before = is_file ? read_bytes(f.path) : "";
    // The arguments are otherwise acceptable, and import-words gets usable text on its input, so
    // the dictionary path is the only thing to refuse.
    const std::vector<Words> commands = {
        {"list", f.path},       {"find", f.path, "a"},         {"add", f.path, "k", "v"},
        {"delete", f.path, "a"}, {"import-words", f.path, "-"}, {"check", f.path},
    };
    for (const auto& args : commands) {
      SCOPED_TRACE(args[0] + " " + f.path);
      const Result r = run(args, "some words");
      if (args[0] == "check" && f.check_opens) {
        EXPECT_EQ(2, r.code);
      } else if (args[0] == "list" && f.check_opens) {
        EXPECT_EQ(2, r.code);
        // no-end.db holds one whole record, yet nothing of it is printed before the refusal.
        EXPECT_EQ("", r.out);
        EXPECT_EQ("wordlark-dict: " + f.path + ": " + f.cause + "\n", r.err);
      } else {
        EXPECT_EQ(1, r.code);
        // The comparison is exact, so the cause must be the only message on the error stream.
        EXPECT_EQ("wordlark-dict: " + f.path + ": " + f.cause + "\n", r.err);
      }
      if (is_file) {
        EXPECT_EQ(before, read_bytes(f.path));
      }
    }
  }
  // add and import-words must not create a dictionary that is not there.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(DictTool, FileOfFourGiBIsRefused) {
  write_bytes(db, kEmptyImage);
  std::error_code ec;
  // 0x100000000 is one more than the largest 32-bit number. The file still starts with a valid
  // image followed by zero bytes, which check accepts in a small file, so only the size can be the
  // reason for refusal.
  std::filesystem::resize_file(db, 0x100000000ull, ec);
  // Not every file system allows such a file, or has room for it; the test is then skipped instead
  // of failing.
  if (ec || std::filesystem::file_size(db, ec) != 0x100000000ull)
    GTEST_SKIP() << "cannot make a 4 GiB file here";
  for (const char* cmd : {"list", "check"}) {
    const Result r = run({cmd, db});
    EXPECT_EQ(1, r.code);
    EXPECT_NE(std::string::npos, r.err.find(db + ": too large")) << r.err;
  }
}

TEST(DictToolUsage, BadCommandLinesPrintUsage) {
  // Covers no command, an unknown one, too few and too many arguments, and an unknown option. The
  // usage text goes to the error stream, leaving the output empty for callers that read it.
  const std::vector<Words> cases = {
      {},          {"frobnicate"},       {"create"},           {"create", "a", "b"},
      {"find", "p"}, {"find", "p", "x", "--nocase"}, {"add", "p", "k"}, {"check", "a", "b"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0] + " / " + std::to_string(args.size()));
    const Result r = run(args);
    EXPECT_EQ(1, r.code);
    EXPECT_EQ("", r.out);
    EXPECT_NE(std::string::npos, r.err.find("usage: wordlark-dict")) << r.err;
  }
}

}  // namespace
}  // namespace wordlark
