/*
 * Checks the byte layout of the blocks that carry the composition text and the rows of a page. The
 * expected images are built here by hand, byte by byte, and compared with what the writers
 * produce, so a writer and a reader that are wrong in the same way cannot agree unnoticed. The
 * same images are then read back, and damaged copies of them must be refused. Offsets in both
 * layouts count from the start of the block, and a text's length leaves out its closing zero.
 */
#include "common/exchange_layout.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace wordlark {
namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first whatever the host's byte order. The cast to unsigned keeps the shifts well
// defined for negative values: -1 becomes four 0xFF bytes.
void put32(Bytes* b, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// The zero takes a byte but is not part of the length in the header: "he" has length 2 and fills 3
// bytes.
void put_text(Bytes* b, const std::string& s) {
  b->insert(b->end(), s.begin(), s.end());
  b->push_back(0);
}

// Patches four bytes in place without a bounds check, so at + 3 must lie inside the image.
void set32(Bytes* b, size_t at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// A span without text and an empty one both become "", so a test that cares about the difference
// has to look at the pointer itself.
std::string str(TextSpan s) { return s.text ? std::string(s.text, s.len) : std::string(); }

// The span borrows the string's bytes: s must outlive it, and a temporary must not be passed where
// the span is kept.
TextSpan span(const std::string& s) { return TextSpan{s.data(), static_cast<uint32_t>(s.size())}; }

// Writes into a zeroed block followed by guard bytes that must survive.
struct Block {
  // Differs from zero, so a stray terminator or zero fill past the end shows up as well as stray
  // text.
  static constexpr uint8_t kGuard = 0xA5;
  Bytes mem;
  uint32_t size;
  // The eight guard bytes lie past size, which is the only length the code under test is told.
  explicit Block(uint32_t n) : mem(n + 8, 0), size(n) {
    for (uint32_t i = n; i < n + 8; ++i) mem[i] = kGuard;
  }
  uint8_t* data() { return mem.data(); }
  Bytes used() const { return Bytes(mem.begin(), mem.begin() + size); }
  bool guard_intact() const {
    for (size_t i = size; i < mem.size(); ++i)
      if (mem[i] != kGuard) return false;
    return true;
  }
};

// ---- composition buffer ----

TEST(CompBuffer, WithoutCandidateIsTypedTextOnly) {
  // 16 header bytes, 2 of text and its zero make 19.
  ASSERT_EQ(19u, comp_buffer_size(2, false, 0));
  Block b(19);
  ASSERT_TRUE(comp_buffer_write(b.data(), b.size, TextSpan{"ab", 2}, nullptr));
  const Bytes want = {2, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0};
  EXPECT_EQ(want, b.used());
  EXPECT_TRUE(b.guard_intact());

  CompView v;
  ASSERT_TRUE(comp_buffer_read(b.data(), b.size, &v));
  EXPECT_EQ("ab", str(v.typed));
  EXPECT_EQ(0u, v.rest.len);
}

TEST(CompBuffer, WithCandidateAddsTheRestAfterTheTypedText) {
  // typed "he", candidate "hello": 2 + 5 + 18; the spare bytes at the end stay zero.
  const uint32_t size = comp_buffer_size(2, true, 5);
  ASSERT_EQ(25u, size);
  Block b(size);
  const TextSpan rest{"llo", 3};
  ASSERT_TRUE(comp_buffer_write(b.data(), b.size, TextSpan{"he", 2}, &rest));
  Bytes want;
  put32(&want, 2);
  put32(&want, 16);
  put32(&want, 3);
  // The rest follows the typed text's zero: 16 + 2 + 1 = 19.
  put32(&want, 19);
  put_text(&want, "he");
  put_text(&want, "llo");
  // The texts end at byte 23, but the size function counts the whole candidate, 5 bytes and not
  // the 3 that are left, so two zero bytes remain.
  want.resize(25, 0);
  EXPECT_EQ(want, b.used());
  EXPECT_TRUE(b.guard_intact());

  CompView v;
  ASSERT_TRUE(comp_buffer_read(b.data(), b.size, &v));
  EXPECT_EQ("he", str(v.typed));
  EXPECT_EQ("llo", str(v.rest));
}

TEST(CompBuffer, WriteRefusesABlockTooSmallAndWritesNothing) {
  const TextSpan rest{"llo", 3};
  // Needs 2 + 17 + 3 + 1 = 23 bytes.
  Block exact(23);
  EXPECT_TRUE(comp_buffer_write(exact.data(), exact.size, TextSpan{"he", 2}, &rest));
  EXPECT_TRUE(exact.guard_intact());

  // One byte short of 23, though the typed text alone would fit in 19. A writer that copied it
  // before checking the rest would leave bytes behind and fail the comparison below.
  Block with_rest(22);
  EXPECT_FALSE(comp_buffer_write(with_rest.data(), with_rest.size, TextSpan{"he", 2}, &rest));
  EXPECT_EQ(Bytes(22, 0), with_rest.used());
  Block typed_only(18);
  EXPECT_FALSE(comp_buffer_write(typed_only.data(), typed_only.size, TextSpan{"ab", 2}, nullptr));
  EXPECT_EQ(Bytes(18, 0), typed_only.used());
}

// ---- candidate and tip buffers ----

// The rows of the page holding `current` among `count` candidates, as the
// popup code lays them out.
struct Page {
  std::vector<std::string> texts;
  int32_t selected;
};
Page page_of(int count, int current) {
  Page p;
  // Integer division finds the page's first candidate: for current 11 and pages of 9 it is 9 * 1 =
  // 9, which makes the selected row 11 - 9 = 2.
  const int start = kPageSize * (current / kPageSize);
  for (int i = start; i < count && i < start + kPageSize; ++i)
    p.texts.push_back(std::to_string(i - start + 1) + ":cand" + std::to_string(i));
  p.selected = current - start;
  return p;
}

// Builds the expected block: selected row, row count, nine offsets, nine lengths, then the texts.
// At most nine texts fit the slots.
Bytes rows_image(int32_t selected, const std::vector<std::string>& texts) {
  Bytes b;
  put32(&b, selected);
  put32(&b, static_cast<int32_t>(texts.size()));
  // The texts begin after two header fields and two arrays of nine: 8 + 36 + 36 = 80.
  int32_t at = 80;
  for (int r = 0; r < kPageSize; ++r) {
    // A row without text has offset 0 and does not move the offsets of the rows after it.
    const bool used = r < static_cast<int>(texts.size()) && !texts[r].empty();
    put32(&b, used ? at : 0);
    if (used) at += static_cast<int32_t>(texts[r].size()) + 1;
  }
  for (int r = 0; r < kPageSize; ++r)
    put32(&b, r < static_cast<int>(texts.size()) ? static_cast<int32_t>(texts[r].size()) : 0);
  for (const auto& t : texts) {
    if (!t.empty()) put_text(&b, t);
  }
  for (const auto& t : texts) {
    if (t.empty()) b.push_back(0);  // an empty row's byte, at the end
  }
  return b;
}

// An ASSERT that fails in here ends only this helper; the calling test goes on.
void expect_rows_round_trip(int32_t selected, const std::vector<std::string>& texts) {
  std::vector<TextSpan> spans;
  // The spans point into texts, which the caller keeps alive for the whole call.
  for (const auto& t : texts) spans.push_back(t.empty() ? TextSpan{nullptr, 0} : span(t));
  const int32_t n = static_cast<int32_t>(spans.size());
  const Bytes want = rows_image(selected, texts);
  ASSERT_EQ(want.size(), rows_buffer_size(spans.data(), n));

  Block b(static_cast<uint32_t>(want.size()));
  ASSERT_TRUE(rows_buffer_write(b.data(), b.size, selected, spans.data(), n));
  EXPECT_EQ(want, b.used());
  EXPECT_TRUE(b.guard_intact());

  RowsView v;
  ASSERT_TRUE(rows_buffer_read(b.data(), b.size, &v));
  EXPECT_EQ(selected, v.selected_row);
  ASSERT_EQ(n, v.row_count);
  for (int32_t r = 0; r < n; ++r) {
    EXPECT_EQ(texts[r], str(v.rows[r])) << "row " << r;
    // str() hides the difference between null and empty, so the null pointer is checked apart.
    if (texts[r].empty()) {
      EXPECT_EQ(nullptr, v.rows[r].text) << "row " << r;
    }
  }
}

TEST(RowsBuffer, CandidatePagesLayOutTheirRows) {
  {
    SCOPED_TRACE("20 candidates, current 11: rows 9..17");
    const Page p = page_of(20, 11);
    ASSERT_EQ(9u, p.texts.size());
    EXPECT_EQ(2, p.selected);
    expect_rows_round_trip(p.selected, p.texts);
  }
  {
    SCOPED_TRACE("20 candidates, current 19: rows 18 and 19");
    const Page p = page_of(20, 19);
    ASSERT_EQ(2u, p.texts.size());
    EXPECT_EQ(1, p.selected);
    expect_rows_round_trip(p.selected, p.texts);
    // Slots 2..8 of both arrays are zero.
    const Bytes img = rows_image(p.selected, p.texts);
    // Offsets start at byte 8 and lengths at 8 + 4 * 9 = 44, four bytes a slot.
    for (int r = 2; r < kPageSize; ++r) {
      int32_t off, len;
      std::memcpy(&off, &img[8 + 4 * r], 4);
      std::memcpy(&len, &img[44 + 4 * r], 4);
      EXPECT_EQ(0, off);
      EXPECT_EQ(0, len);
    }
  }
}

TEST(RowsBuffer, TipRowsWithoutTextTakeNoPlace) {
  {
    SCOPED_TRACE("no row has a tip");
    expect_rows_round_trip(0, {"", "", ""});
    // A text pointer with length 0 is a row without text too.
    const TextSpan none[3] = {{nullptr, 0}, {"ignored", 0}, {"", 0}};
    // 80 header bytes and one byte for each of the three rows; the seven letters behind the zero
    // length add nothing.
    ASSERT_EQ(83u, rows_buffer_size(none, 3));
    Block b(83);
    ASSERT_TRUE(rows_buffer_write(b.data(), b.size, 2, none, 3));
    EXPECT_EQ(rows_image(2, {"", "", ""}), b.used());
  }
  {
    SCOPED_TRACE("some rows have tips");
    // tip1 lands at 80 and t3 at 85, as if the empty rows between were not there; their two zero
    // bytes close the block at 90.
    expect_rows_round_trip(1, {"", "tip1", "", "t3"});
  }
}

TEST(RowsBuffer, WriteRefusesAndWritesNothing) {
  const std::string a = "a", b = "b";
  // Ten real spans, so that the case with count 10 stays inside this array even if the rows are
  // looked at before the refusal.
  const TextSpan rows[10] = {span(a), span(b), span(a), span(b), span(a),
                             span(b), span(a), span(b), span(a), span(b)};
  struct Case {
    const char* name;
    int32_t selected, count;
    uint32_t block;
  };
  // Two one-letter rows need 80 + 2 + 2 = 84 bytes. The blocks of 200 have room to spare, so there
  // the refusal has to come from the count or the selected row.
  const Case cases[] = {
      {"ten rows", 0, 10, 200},
      {"negative count", 0, -1, 200},
      {"selected below", -1, 2, 200},
      {"selected past the rows", 2, 2, 200},
      {"block one byte short", 0, 2, 83},
      {"block smaller than the header", 0, 0, 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block blk(c.block);
    EXPECT_FALSE(rows_buffer_write(blk.data(), blk.size, c.selected, rows, c.count));
    EXPECT_EQ(Bytes(c.block, 0), blk.used());
    EXPECT_TRUE(blk.guard_intact());
  }
  Block ok(84);
  // The same two rows with exactly 84 bytes and the last valid selection pass, which shows the
  // limits are not too strict.
  EXPECT_TRUE(rows_buffer_write(ok.data(), ok.size, 1, rows, 2));
}

// ---- readers against corrupted images ----

// The readers get a heap block of exactly the image's size, so that a read
// past the end is caught by the address sanitizer as well. The copy lives
// as long as the reader's spans are looked at.
struct Exact {
  Bytes mem;
  // Shrinking a vector keeps its old storage, so a shortened image is copied here into a new block
  // of its own size.
  explicit Exact(const Bytes& img) : mem(img) {}
  bool comp(CompView* v) const {
    return comp_buffer_read(mem.data(), static_cast<uint32_t>(mem.size()), v);
  }
  bool rows(RowsView* v) const {
    return rows_buffer_read(mem.data(), static_cast<uint32_t>(mem.size()), v);
  }
};

TEST(CompBufferRead, RejectsCorruptedImages) {
  Bytes good;  // typed "he", rest "llo": 23 bytes
  put32(&good, 2);
  put32(&good, 16);
  put32(&good, 3);
  put32(&good, 19);
  put_text(&good, "he");
  put_text(&good, "llo");
  CompView v;
  ASSERT_TRUE(Exact(good).comp(&v));

  struct Case {
    const char* name;
    size_t field;  // byte offset of the header field, or SIZE_MAX
    int32_t value;
    size_t keep;  // bytes kept of the image
  };
  // The image ends at byte 22. Typed length 7 puts the zero at 16 + 7 = 23, just outside; length 1
  // puts it at 17, where the e is. Rest length 4 again looks for its zero at 19 + 4 = 23, and
  // keeping 22 bytes cuts off the real one.
  const Case cases[] = {
      {"typed offset past the end", 4, 23, 23},
      {"typed length past the end", 0, 100, 23},
      {"typed text's zero just past the block", 0, 7, 23},
      {"typed not ending in zero", 0, 1, 23},
      {"negative typed length", 0, -1, 23},
      {"negative typed offset", 4, -16, 23},
      {"huge typed offset", 4, INT32_MAX, 23},
      {"rest offset past the end", 12, 40, 23},
      {"rest length past the end", 8, 4, 23},
      {"negative rest length", 8, -3, 23},
      {"negative rest offset", 12, -1, 23},
      {"rest cut off", SIZE_MAX, 0, 22},
      {"block smaller than the header", SIZE_MAX, 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes img = good;
    // Patched before it is cut, while the field is sure to lie inside the image.
    if (c.field != SIZE_MAX) set32(&img, c.field, c.value);
    img.resize(c.keep);
    EXPECT_FALSE(Exact(img).comp(&v));
  }
}

TEST(RowsBufferRead, RejectsCorruptedImages) {
  const Bytes good = rows_image(1, {"1:ab", "", "3:c"});  // rows at 80 and 85; 90 bytes
  RowsView v;
  // Kept in a variable because v's spans are read after the call; a temporary would be gone by
  // then.
  const Exact good_block(good);
  ASSERT_TRUE(good_block.rows(&v));
  EXPECT_EQ("3:c", str(v.rows[2]));

  constexpr size_t kCount = 4, kOff = 8, kLen = 44;
  struct Case {
    const char* name;
    size_t field;
    int32_t value;
    size_t keep;
  };
  // Length 3 on the first row puts its zero at 83, where the b is, and keeping 88 bytes drops the
  // zero of 3:c. A length is checked even where the offset says there is no text.
  const Case cases[] = {
      {"offset past the end", kOff + 8, 90, 90},
      {"huge offset", kOff + 0, INT32_MAX, 90},
      {"length past the end", kLen + 8, 20, 90},
      {"missing zero terminator", kLen + 0, 3, 90},
      {"negative offset", kOff + 0, -80, 90},
      {"negative length", kLen + 8, -1, 90},
      {"negative length on a row without text", kLen + 4, -1, 90},
      {"row count 10", kCount, 10, 90},
      {"negative row count", kCount, -1, 90},
      {"last text cut off", SIZE_MAX, 0, 88},
      {"block smaller than the header", SIZE_MAX, 0, 79},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes img = good;
    if (c.field != SIZE_MAX) set32(&img, c.field, c.value);
    img.resize(c.keep);
    EXPECT_FALSE(Exact(img).rows(&v));
  }
}

TEST(RowsBufferRead, ReportsWhatTheHeaderSaysWithinBounds) {
  // Slots past row_count are not looked at, and the selected row is passed on as is.
  Bytes img = rows_image(0, {"x"});
  // The writer would refuse row 7 of 1, the reader does not: whoever indexes with selected_row has
  // to compare it with row_count first.
  set32(&img, 0, 7);
  // Slot 5 lies past the single row. 5000 is far outside the block, so the read would fail if the
  // slot were looked at.
  set32(&img, 8 + 4 * 5, 5000);
  set32(&img, 44 + 4 * 5, 5000);
  RowsView v;
  const Exact block(img);
  ASSERT_TRUE(block.rows(&v));
  EXPECT_EQ(7, v.selected_row);
  EXPECT_EQ(1, v.row_count);
  EXPECT_EQ("x", str(v.rows[0]));
  for (int r = 1; r < kPageSize; ++r) EXPECT_EQ(nullptr, v.rows[r].text);
}

}  // namespace
}  // namespace wordlark
