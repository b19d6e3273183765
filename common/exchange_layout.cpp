/*
 * Packs popup texts into flat blocks and reads them back. Each block starts with a header of
 * offsets and lengths, and the zero-ended texts follow it. A writer makes all its checks before it
 * touches the block; a reader copies the header out, checks the texts it will return with
 * text_fits, and sets *out only on success. The returned spans point into the block itself, so
 * they hold only while it stays in place and unchanged.
 */
#include "common/exchange_layout.h"

#include <cstring>

namespace wordlark {
namespace {

constexpr uint32_t kCompHeaderSize = sizeof(CompExchangeHeader);
constexpr uint32_t kRowsHeaderSize = sizeof(CandExchangeHeader);

// Sizes are computed wide and capped so that a huge length cannot wrap
// into a small buffer.
uint32_t capped(uint64_t n) { return n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n); }

bool has_text(const TextSpan& s) { return s.text && s.len != 0; }

// A text of `len` bytes at `offset` plus its zero byte lies inside the
// block and really ends in zero.
bool text_fits(const uint8_t* block, uint32_t block_size, int32_t offset, int32_t len) {
  // Negative values must go before the casts below, which would turn them into huge unsigned
  // numbers.
  if (offset < 0 || len < 0) return false;
  const uint64_t end = static_cast<uint64_t>(offset) + static_cast<uint64_t>(len);
  // Offset 16 and length 3 put the zero at byte 19, so the block needs at least 20 bytes; the size
  // test comes first and guards the read.
  return end + 1 <= block_size && block[end] == 0;
}

}  // namespace

uint32_t comp_buffer_size(uint32_t typed_len, bool has_candidate, uint32_t key_len) {
  // Three typed bytes give 3 + 16 + 1 = 20; a key of five adds 5 + 1, making 26.
  const uint64_t base = static_cast<uint64_t>(typed_len) + kCompHeaderSize + 1;
  return capped(has_candidate ? base + key_len + 1 : base);
}

bool comp_buffer_write(uint8_t* block, uint32_t block_size, TextSpan typed, const TextSpan* rest) {
  if (!block || (!typed.text && typed.len != 0)) return false;
  if (rest && !rest->text && rest->len != 0) return false;
  const uint64_t rest_offset = static_cast<uint64_t>(typed.len) + kCompHeaderSize + 1;
  const uint64_t end = rest ? rest_offset + rest->len + 1 : rest_offset;
  // Every offset and length must also fit the header's signed fields.
  if (end > block_size || end > INT32_MAX) return false;

  // Zeroed first, so that without a rest both its fields stay 0, which comp_buffer_read takes as
  // no candidate.
  CompExchangeHeader h{};
  h.typed_len = static_cast<int32_t>(typed.len);
  h.typed_offset = static_cast<int32_t>(kCompHeaderSize);
  if (rest) {
    h.rest_len = static_cast<int32_t>(rest->len);
    h.rest_offset = static_cast<int32_t>(rest_offset);
  }
  std::memcpy(block, &h, sizeof h);
  if (typed.len) std::memcpy(block + kCompHeaderSize, typed.text, typed.len);
  block[kCompHeaderSize + typed.len] = 0;
  if (rest) {
    if (rest->len) std::memcpy(block + rest_offset, rest->text, rest->len);
    block[rest_offset + rest->len] = 0;
  }
  return true;
}

bool comp_buffer_read(const uint8_t* block, uint32_t block_size, CompView* out) {
  if (!block || !out || block_size < kCompHeaderSize) return false;
  CompExchangeHeader h;
  std::memcpy(&h, block, sizeof h);
  if (!text_fits(block, block_size, h.typed_offset, h.typed_len)) return false;
  CompView v{};
  v.typed = TextSpan{reinterpret_cast<const char*>(block + h.typed_offset),
                     static_cast<uint32_t>(h.typed_len)};
  // Both rest fields zero: no candidate. Otherwise they must point inside.
  if (h.rest_len != 0 || h.rest_offset != 0) {
    if (!text_fits(block, block_size, h.rest_offset, h.rest_len)) return false;
    // An empty rest with a valid offset passes the check but leaves v.rest null, the same result
    // as no candidate.
    if (h.rest_len != 0)
      v.rest = TextSpan{reinterpret_cast<const char*>(block + h.rest_offset),
                        static_cast<uint32_t>(h.rest_len)};
  }
  *out = v;
  return true;
}

uint32_t rows_buffer_size(const TextSpan* rows, int32_t row_count) {
  uint64_t n = kRowsHeaderSize;
  // An empty row counts one byte here though rows_buffer_write stores none for it: lengths 3, 0, 2
  // give 80 + 4 + 1 + 3 = 88, while the texts end at 87. The size is thus never too small.
  for (int32_t r = 0; rows && r < row_count; ++r) n += (has_text(rows[r]) ? rows[r].len : 0) + 1ull;
  return capped(n);
}

bool rows_buffer_write(uint8_t* block, uint32_t block_size, int32_t selected_row,
                       const TextSpan* rows, int32_t row_count) {
  if (!block || row_count < 0 || row_count > kPageSize) return false;
  if (row_count > 0 && (!rows || selected_row < 0 || selected_row >= row_count)) return false;
  if (row_count == 0 && selected_row != 0) return false;
  const uint32_t need = rows_buffer_size(rows, row_count);
  // A size capped at UINT32_MAX fails here too, and the INT32_MAX limit keeps every offset and
  // length within the signed header fields.
  if (need > block_size || need > INT32_MAX) return false;

  CandExchangeHeader h{};
  h.selected_row = selected_row;
  h.row_count = row_count;
  uint32_t at = kRowsHeaderSize;
  for (int32_t r = 0; r < row_count; ++r) {
    if (!has_text(rows[r])) continue;
    h.row_offsets[r] = static_cast<int32_t>(at);
    h.row_lengths[r] = static_cast<int32_t>(rows[r].len);
    std::memcpy(block + at, rows[r].text, rows[r].len);
    block[at + rows[r].len] = 0;
    at += rows[r].len + 1;
  }
  // The header goes in last, once the loop has filled in the offsets.
  std::memcpy(block, &h, sizeof h);
  return true;
}

bool rows_buffer_read(const uint8_t* block, uint32_t block_size, RowsView* out) {
  if (!block || !out || block_size < kRowsHeaderSize) return false;
  CandExchangeHeader h;
  std::memcpy(&h, block, sizeof h);
  if (h.row_count < 0 || h.row_count > kPageSize) return false;
  RowsView v{};
  v.selected_row = h.selected_row;
  v.row_count = h.row_count;
  for (int32_t r = 0; r < h.row_count; ++r) {
    const int32_t offset = h.row_offsets[r];
    const int32_t len = h.row_lengths[r];
    if (offset < 0 || len < 0) return false;
    if (len == 0) continue;  // a row without text
    if (!text_fits(block, block_size, offset, len)) return false;
    v.rows[r] = TextSpan{reinterpret_cast<const char*>(block + offset), static_cast<uint32_t>(len)};
  }
  *out = v;
  return true;
}

}  // namespace wordlark
