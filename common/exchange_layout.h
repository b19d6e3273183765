// Byte layouts of the three exchange buffers through which the hook
// library tells the application what the popups show. All numbers are
// 32-bit little-endian; offsets count from the buffer's first byte; every
// text is followed by one zero byte.
//
// Writers never write past the real size of the block they were given;
// readers never read past it, nor trust an offset or length that points
// outside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/hook_data.h"

namespace wordlark {

constexpr char kCompBufferName[] = "comp_data_buffer_for_exchange";
constexpr char kCandBufferName[] = "cand_data_buffer_for_exchange";
constexpr char kTipBufferName[] = "candtip_data_buffer_for_exchange";

// The hook library maps each buffer once at this size and keeps it: a
// name that stays open is found by every other process at the size it was
// first made with. Content larger than this is not shown.
constexpr uint32_t kExchangeBufferMax = 256 * 1024;

struct CompExchangeHeader {
  int32_t typed_len;
  int32_t typed_offset;  // always 16
  int32_t rest_len;      // 0 without candidates
  int32_t rest_offset;   // typed_len + 17; 0 without candidates
};
static_assert(sizeof(CompExchangeHeader) == 16);

struct CandExchangeHeader {
  int32_t selected_row;
  int32_t row_count;
  int32_t row_offsets[kPageSize];
  int32_t row_lengths[kPageSize];
};
static_assert(sizeof(CandExchangeHeader) == 80);
static_assert(offsetof(CandExchangeHeader, row_offsets) == 8);
static_assert(offsetof(CandExchangeHeader, row_lengths) == 44);

struct TextSpan {
  const char* text;
  uint32_t len;
};

// ---- composition buffer ----

// Size of the composition buffer: typed + 17 without candidates,
// typed + key + 18 with one (key_len is the current candidate's key length).
uint32_t comp_buffer_size(uint32_t typed_len, bool has_candidate, uint32_t key_len);

// Fills a zeroed block of `block_size` bytes. `rest` is null without
// candidates. False (nothing written) when the block is too small.
bool comp_buffer_write(uint8_t* block, uint32_t block_size, TextSpan typed, const TextSpan* rest);

struct CompView {
  TextSpan typed;
  TextSpan rest;  // len 0 when there is none
};

// False when the header's offsets or lengths point outside the block.
bool comp_buffer_read(const uint8_t* block, uint32_t block_size, CompView* out);

// ---- candidate and tip buffers ----

// rows[r].text null or len 0: a row without a text
// (offset 0, length 0, no place among the texts). Size: 80 + sum(len + 1),
// an empty row counting as length 0.
uint32_t rows_buffer_size(const TextSpan* rows, int32_t row_count);

bool rows_buffer_write(uint8_t* block, uint32_t block_size, int32_t selected_row,
                       const TextSpan* rows, int32_t row_count);

struct RowsView {
  int32_t selected_row;
  int32_t row_count;  // 0..9
  TextSpan rows[kPageSize];  // len 0 (text null) for a row without text
};

// False when the header is absurd or a row points outside the block.
bool rows_buffer_read(const uint8_t* block, uint32_t block_size, RowsView* out);

}  // namespace wordlark
