/*
 * Tests the application's logic without its windows: importing clipboard words and paragraphs into
 * a dictionary file, the messages about that, the options' text fields, and where a window is
 * placed. The import tests share ImportFixture, which gives each a fresh file; they call the
 * import functions by path and read the result back through records_of or as raw bytes. One test,
 * left out on Windows, forks reader processes that use the file while the parent edits it. The
 * remaining tests compare plain function results with tables of cases.
 */
#include <algorithm>
#include <atomic>

#include <gtest/gtest.h>

#include "common/cand_title.h"
#include "app/core/clipboard_import.h"
#include "unit/dict_bytes.h"
#include "unit/temp_dir.h"
#include "dictdb/dict_query.h"
#include "dictdb/mapped_dict.h"

#ifndef _WIN32
#include <set>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace wordlark {
namespace {

using test::read_bytes;
using test::TempDir;
using test::words_dict;
using test::write_bytes;
using Records = std::vector<std::pair<std::string, std::string>>;

// Only ASCII letters and digits count, so a high byte separates words whether it arrives as a
// negative or a positive number.
int32_t letters_digits(int32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// With no match function the "x" does not filter: records with other keys come back too. A file
// that does not open gives an empty list.
Records records_of(const std::string& path) {
  MappedDict d;
  test::CollectSink sink;
  if (d.open_read(path.c_str())) dict_enumerate(d.get(), "x", &sink, nullptr);
  return sink.got;
}

// dir is declared before tmp because tmp's initializer asks it for a path. Each test starts with
// an empty but valid dictionary and with letters_digits deciding what a word is.
struct ImportFixture : testing::Test {
  TempDir dir;
  std::string tmp = dir.file("tmp.db");
  void SetUp() override {
    set_clip_word_table(letters_digits);
    write_bytes(tmp, words_dict({}));
  }
};

TEST_F(ImportFixture, WordsFromClipboardTextAreAddedSortedOnce) {
  // Five words are in the text but "the" comes twice, so four go in. The order is by byte, which
  // puts the capital D before the small c.
  EXPECT_EQ(4u, import_words(tmp.c_str(), "the cat, the Dog; x"));
  EXPECT_EQ((Records{{"Dog", "Dog"}, {"cat", "cat"}, {"the", "the"}, {"x", "x"}}),
            records_of(tmp));
  // The bytes are compared as well as the count, so an import that adds nothing must not rewrite
  // the file differently either.
  const std::string before = read_bytes(tmp);
  EXPECT_EQ(0u, import_words(tmp.c_str(), "the cat, the Dog; x")) << "all present";
  EXPECT_EQ(before, read_bytes(tmp));
  EXPECT_EQ(0u, import_words(tmp.c_str(), " ,;. !")) << "no word at all";
  EXPECT_EQ(2u, import_words(tmp.c_str(), "na\xEFve")) << "a high byte splits a word";
  EXPECT_EQ(0u, import_words(dir.file("missing.db").c_str(), "new words"));
  EXPECT_EQ(0u, import_words(tmp.c_str(), ""));
}

// A learnt dictionary that an older writer or a hand edit damaged: the
// words still go in (before the damage), and the message names the file,
// the place and what is wrong, and how to mend it.
TEST_F(ImportFixture, ADamagedDictionaryTakesWordsAndIsReportedByName) {
  // The record c with its empty value is the damage; the intact records around it show that one
  // bad record does not stop an import.
  write_bytes(tmp, test::dict_of({{"b", "b"}, {"c", ""}, {"d", "d"}}));
  std::string problem;
  EXPECT_EQ(2u, import_words(tmp.c_str(), "new words", nullptr, &problem));
  EXPECT_EQ("offset 42: empty value", problem);
  // The message is built from the count, the path and the problem text the import filled in.
  // Finding the text at position 0 pins how the message begins.
  const std::string message = words_import_message(2, tmp.c_str(), problem);
  EXPECT_EQ(0u, message.find("2 words from clipboard inserted!\n\nThe dictionary " + tmp +
                             " is damaged (offset 42: empty value)"))
      << message;
  EXPECT_NE(std::string::npos, message.find("wordlark-dict repair " + tmp)) << message;

  EXPECT_EQ(0u, import_words(dir.file("missing.db").c_str(), "words", nullptr, &problem));
  // The path shown is the one passed here, x.db, while the reason comes from the failed import of
  // another file.
  EXPECT_NE(std::string::npos, words_import_message(0, "x.db", problem).find("x.db cannot be opened"));
  EXPECT_EQ("Typed words are not being learnt.\n" + tmp + " is damaged (offset 42: empty value).\n"
            "\"wordlark-dict repair\" with that file mends it.",
            learning_failure_message(tmp.c_str()));
  EXPECT_NE(std::string::npos, learning_failure_message("x.db").find("x.db cannot be opened"));
  // learning_failure_message gets only a path and finds the reason from the file itself: missing,
  // damaged, or whole, as it is now.
  write_bytes(tmp, words_dict({}));
  EXPECT_NE(std::string::npos, learning_failure_message(tmp.c_str()).find(tmp + " cannot be written"))
      << "whole, yet not learning: it cannot be written";
  EXPECT_EQ(1u, import_words(tmp.c_str(), "fine", nullptr, &problem));
  // The same string held the problem of the failed import before; the exact comparison proves that
  // a good import leaves nothing of it in the message.
  EXPECT_EQ("1 words from clipboard inserted!", words_import_message(1, tmp.c_str(), problem));
}

// Texts the dictionary cannot hold, and keywords already there, are not
// refused without a word.
TEST(ParagraphMessages, SayWhyNothingWasStored) {
  // An empty refusal means the text is accepted; otherwise the message names the offending byte in
  // hex.
  EXPECT_EQ("", keyword_refusal("letter"));
  EXPECT_NE(std::string::npos, keyword_refusal("caf\xCC").find("byte 0xCC")) << "\xCC is \"I grave\"";
  EXPECT_NE(std::string::npos, keyword_refusal("a\x01").find("0x01"));
  EXPECT_EQ("", keyword_refusal(std::string(62, 'k') + "\xCC")) << "cut off at 62 characters";
  EXPECT_EQ("", paragraph_refusal("Dear Sir,\r\n"));
  EXPECT_NE(std::string::npos, paragraph_refusal("na\xCCve").find("nothing was stored"));
  struct Case {
    InsertOutcome result;
    const char* keyword;
    const char* says;  // empty: nothing to say
  } cases[] = {
      {InsertOutcome::inserted, "letter", ""},
      {InsertOutcome::present, "letter", "already stored under the keyword \"letter\""},
      {InsertOutcome::failed, "caf\xCC", "byte 0xCC"},
      {InsertOutcome::failed, "", "No keyword"},
      {InsertOutcome::failed, "letter", "could not be stored in the dictionary d.db"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keyword);
    const std::string told = stored_paragraph_message(c.result, c.keyword, "d.db");
    // An empty text is found in any string, so the case with nothing to say has to be compared for
    // equality.
    if (!*c.says) EXPECT_EQ("", told);
    else EXPECT_NE(std::string::npos, told.find(c.says)) << told;
  }
}

#ifndef _WIN32
// Hooked programs gather candidates from the temporary dictionary while the
// application imports clipboard words and stores a paragraph into it. The
// imports take part in the edit count the readers check, so every read
// that the count calls sound hands out only records that were put in
// (key and value as written, no torn bytes).
TEST_F(ImportFixture, HookedReadersGatherSoundlyWhileTheApplicationImports) {
  std::vector<std::string> base;
  // The numbers run from 100000 to 155463, all six digits long, so every base word starts with
  // "m1", the prefix the readers ask for.
  for (int i = 0; i < 1500; ++i) base.push_back("m" + std::to_string(100000 + i * 37));
  std::sort(base.begin(), base.end());
  write_bytes(tmp, words_dict(base));
  constexpr int kImports = 60, kReaders = 2;
  // Batch 0 holds a0x to a19x, batch 1 starts at a20x: no word repeats, so each import adds
  // exactly 20.
  auto batch = [](int i) {
    std::string text;
    for (int w = 0; w < 20; ++w) text += "a" + std::to_string(i * 20 + w) + "x ";
    return text;
  };
  const std::string paragraph = "stored text\nof two lines";
  struct Shared {
    uint32_t edits;  // what the hook library keeps in its shared data
    std::atomic<int> done;
  };
  // The mapping must be shared: with private memory each forked reader would keep its own copy and
  // see neither the edit count nor done change.
  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(MAP_FAILED, mem);
  Shared* shared = new (mem) Shared{};
  // The strings are copied as each record is handed over, because the file may change under the
  // reader; they are judged only after the count has been checked.
  struct CopySink final : RecordSink {
    Records got;
    void clear() override {}
    int add(const DictRecord& r) override {
      got.emplace_back(std::string(r.key, r.key_len), std::string(r.value, r.value_len));
      return 1;
    }
  };
  std::vector<pid_t> readers;
  for (int r = 0; r < kReaders; ++r) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Holds everything that will ever be put in, including imports still to come. A reader
      // therefore checks that what it saw is genuine, not that it saw all of it.
      std::set<std::pair<std::string, std::string>> known;
      for (const auto& w : base) known.insert({w, w});
      for (int i = 0; i < kImports; ++i)
        for (int w = 0; w < 20; ++w) {
          const std::string word = "a" + std::to_string(i * 20 + w) + "x";
          known.insert({word, word});
        }
      known.insert({"ab", paragraph});
      DictFile d;
      dict_init(&d, nullptr);
      // Readers and imports must use the same counter, or a read that overlapped an edit would
      // pass as sound.
      d.edits = &shared->edits;
      if (!dict_open_read(&d, tmp.c_str())) _exit(3);
      int sound = 0, bad = 0;
      for (bool last = false; !last;) {
        // Read before the enumeration, so that one full pass still follows the last import. No
        // edit disturbs that pass, which gives even a slow reader a sound read.
        last = shared->done.load() != 0;
        dict_refresh(&d);
        CopySink sink;
        const uint32_t before = dict_edits(&d);
        // Sound reads alternate between the 1500 fixed words and the growing group under "a",
        // beginning with the fixed ones.
        dict_enumerate(&d, sound % 2 ? "a" : "m1", &sink, prefix_match_case);
        // A read during which an edit ran is thrown away unjudged; torn records are allowed there.
        if (!dict_edits_quiet(before, dict_edits(&d))) continue;
        ++sound;
        for (const auto& kv : sink.got) bad += !known.count(kv);
      }
      // _exit ends the child without running the test program's exit handlers or flushing output
      // buffers inherited from the parent. A bad record outranks the lack of a sound read.
      _exit(bad > 0 ? 10 : sound > 0 ? 0 : 11);
    }
    readers.push_back(child);
  }
  uint32_t added = 0;
  for (int i = 0; i < kImports; ++i) {
    added += import_words(tmp.c_str(), batch(i), &shared->edits);
    // The paragraph goes in after the 31st batch, so batches are imported both before and after
    // it.
    if (i == kImports / 2) {
      EXPECT_TRUE(store_paragraph(tmp.c_str(), "ab", paragraph, &shared->edits).inserted());
    }
  }
  // This has to come before the wait, since the readers loop until they see it.
  shared->done.store(1);
  for (pid_t k : readers) {
    int status = 0;
    waitpid(k, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "10: a sound read was handed a record never put in; 11: no read was sound; " << status;
  }
  EXPECT_EQ(static_cast<uint32_t>(kImports * 20), added);
  // 60 imports and one paragraph are 61 edits, so the count ends at 122.
  EXPECT_EQ(2u * (kImports + 1), shared->edits) << "every edit moved the count twice";
  munmap(mem, sizeof(Shared));
}
#endif

TEST(ParagraphPreview, CutsAtSixtyCharacters) {
  EXPECT_EQ(std::string(59, 'a'), paragraph_preview(std::string(59, 'a')));
  // The dots come at exactly 60 characters, although nothing has been cut off yet; 59 is the
  // longest text shown as it is.
  EXPECT_EQ(std::string(60, 'a') + "...", paragraph_preview(std::string(60, 'a')));
  EXPECT_EQ(std::string(60, 'b') + "...", paragraph_preview(std::string(200, 'b')));
}

TEST_F(ImportFixture, ParagraphsAreStoredUnderTheirKeyword) {
  const std::string text = "Dear Sir,\r\nthank you.\r\n";
  EXPECT_TRUE(store_paragraph(tmp.c_str(), "letter", text).inserted());
  EXPECT_EQ((Records{{"letter", text}}), records_of(tmp));

  // The four refused stores that follow, one for a keyword already there and three for unusable
  // text, must leave the file byte for byte as it was.
  const std::string before = read_bytes(tmp);
  EXPECT_EQ(InsertOutcome::present, store_paragraph(tmp.c_str(), "letter", "other").outcome)
      << "an existing keyword stays";
  EXPECT_EQ(InsertOutcome::failed, store_paragraph(tmp.c_str(), "", text).outcome);
  EXPECT_EQ(InsertOutcome::failed, store_paragraph(tmp.c_str(), "caf\xCC", text).outcome)
      << "0xCC cannot be stored";
  EXPECT_EQ(InsertOutcome::failed, store_paragraph(tmp.c_str(), "ok", "a\x01z").outcome);
  EXPECT_EQ(before, read_bytes(tmp));

  const std::string long_key(70, 'k');
  EXPECT_TRUE(store_paragraph(tmp.c_str(), long_key, "v").inserted());
  // The keyword is cut to 62 characters, not refused. It is record 0 because k sorts before
  // "letter".
  EXPECT_EQ(long_key.substr(0, 62), records_of(tmp)[0].first);
}

TEST(CandTitle, HintPositionAndRect) {
  // The position is passed counting from 0 and shown counting from 1: 2 of 20 reads 3/20. The
  // first argument chooses between the Ctrl and the function key hint.
  EXPECT_EQ(" *Ctrl+1...9* 3/20", cand_title_text(0, 2, 20));
  EXPECT_EQ("*F1...F9* 1/1", cand_title_text(1, 0, 1));
  // The width is the larger of the title's 120 and the last argument, 50 here and 200 below;
  // without a title it is 0.
  const TitleRect wide = cand_title_rect(true, 120, 13, 50);
  EXPECT_EQ(120, wide.right);
  EXPECT_EQ(13, wide.bottom);
  EXPECT_EQ(200, cand_title_rect(true, 120, 13, 200).right);
  EXPECT_EQ(0, cand_title_rect(false, 120, 13, 200).right);
}

}  // namespace
}  // namespace wordlark

#include "app/core/options_logic.h"

namespace wordlark {
namespace {

TEST(OptionsLogic, SyntaxTextRoundTripsSortedWithoutLineBreaks) {
  Config c{};
  // The field acts as a set of bytes: the text comes back in byte order, from the blank (0x20) to
  // 0xE9, whatever order it was typed in.
  set_word_elements_from_syntax(&c, "cba\r\n\t $\xE9");
  EXPECT_EQ(" $abc\xE9", word_elements_text(c)) << "a blank counts, line breaks and tabs do not";
  const std::string long_text(300, 'x');
  // The z is character 256 and is dropped, and 255 times a is one element. Nothing of the earlier
  // set stays, since each call replaces it.
  std::string text = std::string(255, 'a') + "z";
  set_word_elements_from_syntax(&c, text.c_str());
  EXPECT_EQ("a", word_elements_text(c)) << "cut at 255 characters";
  set_word_elements_from_syntax(&c, "");
  EXPECT_EQ("", word_elements_text(c));
}

// The highest value in range is 1073741823, or 2^30 - 1. Text without a leading number reads as 0,
// digits count up to the first other character, and a number too large stops at INT32_MAX instead
// of wrapping into the range.
TEST(OptionsLogic, StyleNumbers) {
  struct Case {
    const char* text;
    int32_t value;
    bool in_range;
  } cases[] = {
      {"0", 0, true},
      {"1073741823", 1073741823, true},
      {"1073741824", 1073741824, false},
      {"-1", -1, false},
      {"", 0, true},
      {"abc", 0, true},
      {"99999999999", INT32_MAX, false},
      {"12abc", 12, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, parse_signed_number(c.text));
    EXPECT_EQ(c.in_range, style_value_in_range(parse_signed_number(c.text)));
  }
}

TEST(OptionsLogic, DbListJoinNeverOverflowsTheField) {
  Config c{};
  EXPECT_EQ(0, join_db_list({"c:\\b.db", "c:\\a.db"}, &c));
  EXPECT_STREQ("c:\\b.db,c:\\a.db", c.db_list);
  EXPECT_EQ(0, join_db_list({}, &c));
  EXPECT_STREQ("", c.db_list);
  std::vector<std::string> many(100, std::string(200, 'p'));
  // The return value counts the names that did not fit. Each name kept takes 200 characters and a
  // comma, except that the last has no comma: three would make 3 * 201 - 1 = 602.
  const int left_out = join_db_list(many, &c);
  EXPECT_GT(left_out, 0);
  const size_t len = strnlen(c.db_list, sizeof c.db_list);
  EXPECT_LT(len, sizeof c.db_list);
  EXPECT_EQ(static_cast<size_t>(100 - left_out) * 201 - 1, len) << "only whole names";
}

}  // namespace
}  // namespace wordlark

#include "app/core/window_fit.h"

namespace wordlark {
namespace {

// The options sheet opened beside a toolbar near the right edge of a
// 1024-pixel screen ran past it and lost its Help button.
TEST(FitInside, AWindowMovesWhollyIntoTheWorkArea) {
  // A window keeps its size and is only moved: 1076 is 52 past the right edge, so the left goes
  // from 630 to 578. One larger than the area is put at its top left and still runs past the other
  // edges.
  const ScreenRect screen{0, 0, 1024, 738};  // a taskbar below
  const struct {
    const char* name;
    ScreenRect window;
    ScreenRect area;
    ScreenRect fitted;
  } cases[] = {
      {"inside stays", {100, 50, 546, 450}, screen, {100, 50, 546, 450}},
      {"past the right edge", {630, 0, 1076, 400}, screen, {578, 0, 1024, 400}},
      {"past the bottom, over the taskbar", {10, 600, 456, 1000}, screen, {10, 338, 456, 738}},
      {"above and left of the area", {-50, -20, 396, 380}, screen, {0, 0, 446, 400}},
      {"a second monitor's area", {1900, 100, 2346, 500}, {1024, 0, 2304, 1024},
       {1858, 100, 2304, 500}},
      {"larger than the area: top left", {300, 300, 1400, 1200}, screen, {0, 0, 1100, 900}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenRect r = fit_inside(c.window, c.area);
    EXPECT_EQ(c.fitted.left, r.left);
    EXPECT_EQ(c.fitted.top, r.top);
    EXPECT_EQ(c.fitted.right, r.right);
    EXPECT_EQ(c.fitted.bottom, r.bottom);
  }
}

// The strict comparisons let rectangles that merely share an edge count as apart.
bool overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The options sheet opened over the toolbar at the screen's top edge: it
// goes beside the toolbar, covering none of it, inside the work area.
TEST(PlaceBeside, AWindowGoesNextToItsAnchorInsideTheArea) {
  // The sheet is 446 by 400 and the gap 8. Below is tried first, then above, right and left: under
  // a toolbar ending at 50 the top is 58, and above one starting at 680 it is 680 - 8 - 400 = 272.
  // The other axis follows the toolbar until the area's edge pulls it in.
  const ScreenRect sheet{0, 0, 446, 400};
  const ScreenRect screen{0, 0, 1024, 738};  // a taskbar below
  const ScreenRect short_area{0, 0, 1024, 500};
  const struct {
    const char* name;
    ScreenRect anchor;
    ScreenRect area;
    ScreenRect placed;
  } cases[] = {
      {"a toolbar at the top edge, near the right: below it, pulled in",
       {640, 0, 790, 50}, screen, {578, 58, 1024, 458}},
      {"room below: lined up with the toolbar's left edge", {300, 100, 450, 150}, screen,
       {300, 158, 746, 558}},
      {"a toolbar at the bottom: above it", {300, 680, 450, 730}, screen, {300, 272, 746, 672}},
      {"no room above or below: to its right", {100, 200, 250, 250}, short_area,
       {258, 100, 704, 500}},
      {"nor to its right: to its left", {800, 200, 950, 250}, short_area, {346, 100, 792, 500}},
      {"a second monitor's area", {2200, 0, 2304, 50}, {1024, 0, 2304, 1024},
       {1858, 58, 2304, 458}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenRect r = place_beside(sheet, c.anchor, c.area, 8);
    EXPECT_EQ(c.placed.left, r.left);
    EXPECT_EQ(c.placed.top, r.top);
    EXPECT_EQ(c.placed.right, r.right);
    EXPECT_EQ(c.placed.bottom, r.bottom);
    EXPECT_FALSE(overlap(r, c.anchor));
  }
  // No side has room: below it, fitted into the area, over the toolbar as
  // little as it takes.
  const ScreenRect r = place_beside(sheet, {300, 100, 450, 150}, {0, 0, 800, 450}, 8);
  // Below the toolbar the sheet would span 158 to 558, which is 108 past the area's bottom, so it
  // moves up to 50 and keeps its left edge.
  EXPECT_EQ(300, r.left);
  EXPECT_EQ(50, r.top);
  EXPECT_EQ(746, r.right);
  EXPECT_EQ(450, r.bottom);
}

}  // namespace
}  // namespace wordlark
