// libFuzzer target: the input is an exchange buffer as the application
// finds it, whatever its bytes; read both as the composition buffer and as
// a candidate (or tip) buffer, over a heap block of exactly the input's size
// so that AddressSanitizer sees any read past it.
//
// Every text a reader hands out must lie inside the block with its zero
// byte. What was read, written again into a block of exactly the size the
// writer needs, must read back the same; a block one byte short must be
// refused and left untouched. The input cut at its zero bytes also goes
// through the writers as texts.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/exchange_layout.h"

#define FUZZ_TARGET "exchange_fuzz"
#include "fuzz_support.h"

namespace {

using namespace wordlark;

volatile uint32_t g_sink;

std::string str(TextSpan s) { return s.text ? std::string(s.text, s.len) : std::string(); }

// The text and its zero lie in [block, block + size); every byte is read.
void check_inside(const uint8_t* block, uint32_t size, TextSpan s) {
  FUZZ_CHECK(s.text != nullptr);
  const uintptr_t lo = reinterpret_cast<uintptr_t>(block);
  const uintptr_t at = reinterpret_cast<uintptr_t>(s.text);
  FUZZ_CHECK(at >= lo && at - lo < size && s.len < size - (at - lo));
  uint32_t sum = 0;
  for (uint32_t i = 0; i <= s.len; ++i) sum += static_cast<uint8_t>(s.text[i]);
  FUZZ_CHECK(s.text[s.len] == 0);
  g_sink = sum;
}

bool all_zero(const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

// ---- composition buffer ----

void check_comp_write(const std::string& typed, const std::string* rest) {
  const TextSpan t{typed.data(), static_cast<uint32_t>(typed.size())};
  TextSpan r{};
  if (rest) r = TextSpan{rest->data(), static_cast<uint32_t>(rest->size())};
  // The sizes the application allocates: the candidate's whole key counts.
  const uint32_t given = comp_buffer_size(t.len, rest != nullptr, rest ? t.len + r.len : 0);
  const uint32_t need = t.len + 17 + (rest ? r.len + 1 : 0);
  FUZZ_CHECK(given >= need);
  for (uint32_t size : {given, need}) {
    std::unique_ptr<uint8_t[]> block(new uint8_t[size]());
    FUZZ_CHECK(comp_buffer_write(block.get(), size, t, rest ? &r : nullptr));
    CompView v;
    FUZZ_CHECK(comp_buffer_read(block.get(), size, &v));
    FUZZ_CHECK(str(v.typed) == typed);
    FUZZ_CHECK(str(v.rest) == (rest ? *rest : std::string()));
  }
  std::unique_ptr<uint8_t[]> short_block(new uint8_t[need - 1]());
  FUZZ_CHECK(!comp_buffer_write(short_block.get(), need - 1, t, rest ? &r : nullptr));
  FUZZ_CHECK(all_zero(short_block.get(), need - 1));
}

void fuzz_comp(const uint8_t* block, uint32_t size) {
  CompView v;
  if (!comp_buffer_read(block, size, &v)) return;
  check_inside(block, size, v.typed);
  if (v.rest.len) check_inside(block, size, v.rest);
  const std::string typed = str(v.typed), rest = str(v.rest);
  check_comp_write(typed, v.rest.len ? &rest : nullptr);
}

// ---- candidate and tip buffers ----

void check_rows_write(int32_t selected, const std::vector<std::string>& texts) {
  std::vector<TextSpan> rows;
  for (const std::string& t : texts) rows.push_back({t.data(), static_cast<uint32_t>(t.size())});
  const int32_t count = static_cast<int32_t>(rows.size());
  const uint32_t need = rows_buffer_size(rows.data(), count);
  std::unique_ptr<uint8_t[]> block(new uint8_t[need]());
  FUZZ_CHECK(rows_buffer_write(block.get(), need, selected, rows.data(), count));
  RowsView v;
  FUZZ_CHECK(rows_buffer_read(block.get(), need, &v));
  FUZZ_CHECK(v.selected_row == selected && v.row_count == count);
  for (int32_t r = 0; r < count; ++r) FUZZ_CHECK(str(v.rows[r]) == texts[r]);

  std::unique_ptr<uint8_t[]> short_block(new uint8_t[need - 1]());
  FUZZ_CHECK(!rows_buffer_write(short_block.get(), need - 1, selected, rows.data(), count));
  FUZZ_CHECK(all_zero(short_block.get(), need - 1));
}

void fuzz_rows(const uint8_t* block, uint32_t size) {
  RowsView v;
  if (!rows_buffer_read(block, size, &v)) return;
  FUZZ_CHECK(v.row_count >= 0 && v.row_count <= kPageSize);
  std::vector<std::string> texts;
  for (int32_t r = 0; r < kPageSize; ++r) {
    const TextSpan& s = v.rows[r];
    if (r >= v.row_count || s.len == 0) {
      FUZZ_CHECK(s.text == nullptr && s.len == 0);
    } else {
      check_inside(block, size, s);
    }
    if (r < v.row_count) texts.push_back(str(s));
  }
  // The reader takes any selected row; a writer only one of the page.
  if (v.row_count == 0 ? v.selected_row == 0
                       : v.selected_row >= 0 && v.selected_row < v.row_count)
    check_rows_write(v.selected_row, texts);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const auto block = fuzz::exact_copy(data, size);
  const uint32_t n = static_cast<uint32_t>(size);
  fuzz_comp(block.get(), n);
  fuzz_rows(block.get(), n);

  // The input's pieces between zero bytes as texts for the writers.
  std::vector<std::string> pieces;
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (size_t at = 0; at <= input.size() && pieces.size() < kPageSize;) {
    size_t end = input.find('\0', at);
    if (end == std::string::npos) end = input.size();
    pieces.push_back(input.substr(at, end - at));
    at = end + 1;
  }
  check_comp_write(pieces[0], nullptr);
  if (pieces.size() > 1) check_comp_write(pieces[0], &pieces[1]);
  check_rows_write(static_cast<int32_t>(size % pieces.size()), pieces);
  return 0;
}
