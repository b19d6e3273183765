/*
 * Pins down the byte level of dictionary files: the size and layout of a record, how a file is
 * opened, remapped and unmapped, and how offsets are found and records written or removed inside a
 * plain buffer. Open tests write bytes to a temporary file, map it through a MappedDict, and
 * compare view fields with hand-computed sizes, often checking the file afterwards. The record
 * tests need no file: they run the same primitives on heap buffers. Two results mean that nothing
 * was found: kNoOffset from the searches and 0 from dict_next_offset, so walks must test for both.
 */
#include "dictdb/dict_file.h"

#include <cstring>

#include <gtest/gtest.h>

#include "dict_bytes.h"
#include "dictdb/dict_query.h"
#include "dictdb/mapped_dict.h"
#include "temp_dir.h"

namespace wordlark {
namespace {

using test::dict_of;
using test::kEnd;
using test::kMarker;
using test::read_bytes;
using test::rec;
using test::TempDir;
using test::write_bytes;

// Walks the view as a reader would: dict_record_at finds the record at or after an offset, and
// dict_next_offset steps past it. A record is counted before its successor is sought, so the last
// one counts although its step gives 0.
uint32_t count_records(const DictFile& d) {
  test::CollectSink sink;
  uint32_t offset = dict_first_record_offset(d.base, d.size);
  uint32_t n = 0;
  while (offset != kNoOffset) {
    const uint32_t at = dict_record_at(d.base, d.size, offset);
    if (at == kNoOffset) break;
    ++n;
    offset = dict_next_offset(d.base, d.size, at);
    if (offset == 0) break;
  }
  return n;
}

TEST(DictRecordLayout, MatchesTheByteFormat) {
  const std::string abc("\x01" "3\0abc\0" "3\0abc\0", 13);
  EXPECT_EQ(abc, rec("abc", "abc"));
  EXPECT_EQ(13u, dict_record_size(3, 3));
  // A ten-character key has the two-digit length text "10".
  EXPECT_EQ(std::string("\x01" "10\0", 4), rec("abcdefghij", "v").substr(0, 4));
  // In order: start byte, two length digits, zero, ten key bytes, zero, one length digit, zero,
  // one value byte, zero, which makes 19.
  EXPECT_EQ(1u + 2 + 1 + 10 + 1 + 1 + 1 + 1 + 1, dict_record_size(10, 1));

  uint8_t buf[32] = {};
  EXPECT_EQ(13, dict_write_record(buf, "abc", 3, "abc", 3, 0, sizeof buf, 0));
  EXPECT_EQ(0, std::memcmp(buf, abc.data(), 13));
}

TEST(DictRecordLayout, WriteMovesTheTailUpAndRefusesWhenShortOfRoom) {
  std::string region = rec("b", "b") + kEnd;  // 10 bytes; a record of a/a takes 9
  std::vector<uint8_t> buf(region.begin(), region.end());
  buf.resize(region.size() + 9);
  // One byte short: the negative size, nothing written.
  std::vector<uint8_t> before = buf;
  // The last three arguments are the insert offset, the buffer's capacity and the bytes in use. 10
  // in use plus 9 new need 19, so 18 is refused and 19 fits exactly.
  EXPECT_EQ(-9, dict_write_record(buf.data(), "a", 1, "a", 1, 0, 18, 10));
  EXPECT_EQ(before, buf);
  EXPECT_EQ(9, dict_write_record(buf.data(), "a", 1, "a", 1, 0, 19, 10));
  EXPECT_EQ(rec("a", "a") + rec("b", "b") + kEnd, std::string(buf.begin(), buf.end()));
}

struct OpenCase {
  const char* name;
  std::string bytes;
  bool opens;
  // Expected length of the view, which ends at the last 0xCC and can be shorter than the file: 17
  // record bytes followed by 14 zeros still give 17. Without a 0xCC it is 0, yet the open
  // succeeds.
  uint32_t size;
  uint32_t first;  // kNoOffset: no region marker
  uint32_t records;
};

TEST(DictOpen, ReadOnlyViewsTable) {
  const std::string one = dict_of({{"abc", "abc"}});
  const OpenCase cases[] = {
      {"smallest", kMarker + kEnd, true, 4, 3, 0},
      {"one record", one, true, 17, 3, 1},
      {"header text", dict_of({{"a", "a"}}, "vellum_data_file"), true, 16 + 3 + 9 + 1, 19, 1},
      {"zeros after the end mark are trimmed", one + std::string(14, '\0'), true, 17, 3, 1},
      {"other bytes after the end mark are trimmed", one + "xyz", true, 17, 3, 1},
      {"no 0xCC at all", std::string("plain text"), true, 0, kNoOffset, 0},
      {"a zero in the header hides the marker", std::string("ab\0", 3) + one, true, 20,
       kNoOffset, 0},
      {"empty file", std::string(), false, 0, kNoOffset, 0},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file("d.db");
    write_bytes(path, c.bytes);
    // A new object for each case, since the same path is rewritten every time and no earlier view
    // may be reused.
    MappedDict o;
    ASSERT_EQ(c.opens ? 1 : 0, dict_open_read(o.get(), path.c_str()));
    EXPECT_EQ(c.opens ? 1 : 0, dict_is_open(o.get()));
    if (!c.opens) {
      EXPECT_STREQ("", o->name);
      continue;
    }
    EXPECT_EQ(c.size, o->size);
    EXPECT_EQ(c.first, dict_first_record_offset(o->base, o->size));
    EXPECT_EQ(c.records, count_records(*o.get()));
    EXPECT_EQ(c.bytes, read_bytes(path)) << "a read-only open changes nothing";
  }
}

TEST(DictOpen, ReadWriteAddsZeroRoomAndKeepsTheWholeLength) {
  TempDir dir;
  const std::string path = dir.file("d.db");
  const std::string bytes = dict_of({{"abc", "abc"}}) + std::string(3, '\0');
  write_bytes(path, bytes);
  MappedDict o;
  ASSERT_EQ(1, dict_open(o.get(), path.c_str(), 13));
  // 17 bytes of content plus the 3 zeros already there: unlike a read-only open, this one does not
  // trim. The 13 bytes of room then bring the capacity to 33.
  EXPECT_EQ(20u, o->size);
  EXPECT_EQ(33u, o->capacity);
  EXPECT_EQ(13u, o->extra_room);
  // The view stands without its handles: both fields are already empty while the mapping is in
  // use.
  EXPECT_EQ(kNoFile, o->file_handle);
  EXPECT_EQ(kNoMapping, o->mapping_handle);
  ASSERT_EQ(1, dict_unmap(o.get()));
  EXPECT_EQ(bytes + std::string(13, '\0'), read_bytes(path));
  EXPECT_EQ(0, dict_unmap(o.get())) << "a second unmap finds no view";
}

TEST(DictOpen, RefusesWhatIsNoDictionaryFile) {
  TempDir dir;
  MappedDict o;
  EXPECT_EQ(0, dict_open_read(o.get(), dir.path().string().c_str()));
  EXPECT_EQ(0, dict_open_read(o.get(), dir.file("missing.db").c_str()));
  EXPECT_EQ(0, dict_open_read(o.get(), ""));
  EXPECT_EQ(0, dict_open_read(o.get(), nullptr));
  const std::string long_path(300, 'x');
  EXPECT_EQ(0, dict_open_read(o.get(), long_path.c_str()));
  EXPECT_EQ(0, dict_is_open(o.get()));
  // Failed opens leave no half-set state, so the unmap below finds nothing to release.
  EXPECT_EQ(nullptr, o->base);
  EXPECT_EQ(0, dict_unmap(o.get()));
}

TEST(DictOpen, RemapKeepsThePathAcrossModes) {
  TempDir dir;
  const std::string path = dir.file("d.db");
  write_bytes(path, kMarker + kEnd);
  MappedDict o;
  ASSERT_EQ(1, dict_open_read(o.get(), path.c_str()));
  // Asking for room lengthens the 4-byte file to 9. Remapping with 0 gives the trimmed view again,
  // size 4, but the file keeps its 9 bytes.
  ASSERT_EQ(1, dict_remap(o.get(), 5));
  EXPECT_EQ(9u, o->capacity);
  ASSERT_EQ(1, dict_remap(o.get(), 0));
  EXPECT_STREQ(path.c_str(), o->name);
  EXPECT_EQ(4u, o->size);
  EXPECT_EQ(9u, read_bytes(path).size());
}

// Records whose bytes lie: every one must be refused without a read past
// the view (the sanitizers watch the reads).
TEST(DictRecordPrimitives, MalformedRecordsAreNoRecords) {
  // The two big lengths fail differently: 99999999999 does not fit 32 bits, while 4000000000 does
  // and can only be refused by comparing it with the view's size.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"marker only", std::string("\x01", 1)},
      {"no digits", std::string("\x01\0a\0" "1\0a\0", 8)},
      {"non-digit length", std::string("\x01" "x\0a\0" "1\0a\0", 9)},
      {"huge length", std::string("\x01" "99999999999\0a\0" "1\0a\0", 19)},
      {"length past the view", std::string("\x01" "4000000000\0abc\0" "1\0a\0", 20)},
      {"key longer than stored", std::string("\x01" "2\0abc\0" "1\0a\0", 11)},
      {"no zero after value", std::string("\x01" "1\0a\0" "1\0ab", 9)},
      {"truncated value", std::string("\x01" "1\0a\0" "5\0ab", 9)},
      {"digits run to the end", std::string("\x01" "123", 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Copy into an exact-size heap block so that any overrun is caught.
    std::vector<uint8_t> view(c.bytes.begin(), c.bytes.end());
    const auto n = static_cast<uint32_t>(view.size());
    DictRecord r;
    EXPECT_FALSE(dict_parse_record(view.data(), n, 0, &r));
    // A malformed record also has no successor, so a walk ends there instead of stepping by a
    // false length.
    EXPECT_EQ(0u, dict_next_offset(view.data(), n, 0));
  }
}

TEST(DictRecordPrimitives, ScansStopAtTheEndMarkAndAtTheViewEdges) {
  const std::string region = kMarker + "zz" + rec("ab", "ab") + kEnd;
  std::vector<uint8_t> v(region.begin(), region.end());
  const auto n = static_cast<uint32_t>(v.size());
  // This is the offset just past the three marker bytes, not necessarily a record: here it holds
  // the first z, and the record starts at 5.
  EXPECT_EQ(3u, dict_first_record_offset(v.data(), n));
  EXPECT_EQ(5u, dict_record_at(v.data(), n, 3)) << "bytes before a record are passed over";
  EXPECT_EQ(kNoOffset, dict_record_at(v.data(), n, n - 1));
  EXPECT_EQ(kNoOffset, dict_record_at(v.data(), n, n + 10));
  EXPECT_EQ(5u, dict_record_before(v.data(), n, 9, 0));
  EXPECT_EQ(kNoOffset, dict_record_before(v.data(), n, 4, 0)) << "0xCC of the marker stops it";
  // The last argument is the lowest offset the backward search may reach; 6 shuts out the record
  // at 5.
  EXPECT_EQ(kNoOffset, dict_record_before(v.data(), n, 9, 6));

  // A record with an empty value has no successor.
  const std::string empty_value = rec("a", "") + rec("b", "b");
  std::vector<uint8_t> e(empty_value.begin(), empty_value.end());
  DictRecord r;
  ASSERT_TRUE(dict_parse_record(e.data(), static_cast<uint32_t>(e.size()), 0, &r));
  EXPECT_EQ(0u, r.value_len);
  // The result is 0 although a whole record follows, so a walk by dict_next_offset never reaches
  // b.
  EXPECT_EQ(0u, dict_next_offset(e.data(), static_cast<uint32_t>(e.size()), 0));

  // A marker that runs into the view's end is not found.
  const std::string cut = "\xCCw";
  EXPECT_EQ(kNoOffset, dict_first_record_offset(reinterpret_cast<const uint8_t*>(cut.data()), 2));
}

TEST(DictRecordPrimitives, RemoveShiftsDownAndZeroesTheFreedBytes) {
  const std::string region = rec("a", "a") + rec("b", "b") + kEnd;
  std::vector<uint8_t> v(region.begin(), region.end());
  // Offset of the end mark itself, 18 here, not the buffer's size.
  const auto last = static_cast<uint32_t>(v.size() - 1);
  EXPECT_EQ(0, dict_remove_record(v.data(), 1, last)) << "no marker there";
  EXPECT_EQ(1, dict_remove_record(v.data(), 0, last));
  // The end mark moves down with the tail. Zeroing the 9 freed bytes matters because a view is
  // trimmed at the last 0xCC, and a leftover mark would make it too long.
  EXPECT_EQ(rec("b", "b") + kEnd + std::string(9, '\0'), std::string(v.begin(), v.end()));
}

}  // namespace
}  // namespace wordlark
