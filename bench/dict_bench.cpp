// Dictionary walks against a large word list, set against the fastest
// possible pass over the same bytes (memchr for a byte that is not there).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ratio_report.h"
#include "dictdb/dict_file.h"
#include "dictdb/dict_order.h"
#include "dictdb/dict_query.h"
#include "tools/wordlark_dict/dict_build.h"

#ifndef WORDLARK_BENCH_JSON_DEFAULT
#define WORDLARK_BENCH_JSON_DEFAULT "dict_bench.json"
#endif

namespace {

using namespace wordlark;

// Counts the records handed over and stores none, so a timed walk does not pay for copying words.
class CountingSink : public RecordSink {
 public:
  uint32_t count = 0;
  void clear() override { count = 0; }
  int add(const DictRecord&) override {
    ++count;
    return 1;
  }
};

// Shared by the benchmarks, which take no fixture of their own: main fills it before it registers
// them.
struct Fixture {
  std::vector<std::string> words;  // the list as read, unfiltered
  std::string path;
  DictFile dict{};
  // 0 stands for "none found"; main searches from 0x02 up, so 0 cannot be a result.
  uint8_t absent_byte = 0;
};

Fixture g;

bool read_lines(const std::string& path, std::vector<std::string>* out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // getline splits at the line feed alone, so a list with CR LF endings would leave a carriage
    // return on each word.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out->push_back(line);
  }
  return true;
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after the close, which flushes the last buffered bytes: a write that fails only then is
  // still reported.
  return static_cast<bool>(out);
}

bool has_prefix(const std::string& word, const char* prefix, bool fold) {
  const size_t n = std::strlen(prefix);
  if (word.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char a = static_cast<unsigned char>(word[i]);
    unsigned char b = static_cast<unsigned char>(prefix[i]);
    if (fold) {
      // Setting bit 0x20 lowers an ASCII capital: 'S' 0x53 becomes 's' 0x73. Bytes outside A to Z,
      // accented letters among them, are compared as they are.
      if (a >= 'A' && a <= 'Z') a |= 0x20;
      if (b >= 'A' && b <= 'Z') b |= 0x20;
    }
    if (a != b) return false;
  }
  return true;
}

// The walk must hand over exactly the words a plain scan of the list
// finds; a figure for a walk that does less work would mean nothing.
uint32_t expected_matches(const std::vector<std::string>& stored, const char* prefix, bool fold) {
  uint32_t n = 0;
  for (const std::string& w : stored) n += has_prefix(w, prefix, fold);
  return n;
}

void bench_enumerate(benchmark::State& state, const char* prefix, PrefixPredicate predicate) {
  CountingSink sink;
  uint32_t found = 0;
  for (auto _ : state) {
    sink.count = 0;
    found = dict_enumerate(&g.dict, prefix, &sink, predicate);
    benchmark::DoNotOptimize(found);
  }
  state.counters["records"] = found;
  // Counts the whole dictionary for each pass, however few records match, so that the rates of the
  // walks, the floors and the examination refer to the same bytes.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * g.dict.size);
}

void bench_floor(benchmark::State& state) {
  const uint8_t* base = g.dict.base;
  for (auto _ : state) {
    // Makes the compiler treat the pointer as used in each pass; the search has the same arguments
    // every time and could otherwise be moved out of the loop.
    benchmark::DoNotOptimize(base);
    const void* hit = std::memchr(base, g.absent_byte, g.dict.size);
    benchmark::DoNotOptimize(hit);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * g.dict.size);
}

// Record to record by the length texts alone: one or two digits, nothing
// checked and nothing compared. No walk that reads every record's lengths
// can be cheaper than this over the format; a second floor beside memchr's.
uint32_t length_chain(const uint8_t* base, uint32_t size) {
  // A record is the marker, a length in digits, a zero, the text and one closing byte, then a
  // second length, zero, text and closing byte. With lengths 3 and 1, q is p + 3 + 3 + 1 = p + 7
  // and the next record starts at q + 2 + 1 + 1 = p + 11. A length of 12 has '2' where the zero
  // would be, giving 1 * 10 + 2, and its text starts one byte later.
  const uint32_t first = dict_first_record_offset(base, size);
  if (first == kNoOffset) return 0;
  const uint8_t* p = base + first;
  // No record is looked for in the last eight bytes, so size must be at least 8. The walk also
  // ends at the first byte that is not a marker.
  const uint8_t* end = base + size - 8;
  uint32_t n = 0;
  while (p < end && *p == kRecordMarker) {
    const bool one = p[2] == 0;
    const uint32_t k = one ? p[1] - '0' : (p[1] - '0') * 10u + (p[2] - '0');
    const uint8_t* q = p + (one ? 3 : 4) + k + 1;
    const bool vone = q[1] == 0;
    const uint32_t v = vone ? q[0] - '0' : (q[0] - '0') * 10u + (q[1] - '0');
    p = q + (vone ? 2 : 3) + v + 1;
    ++n;
  }
  return n;
}

void bench_length_chain(benchmark::State& state) {
  uint32_t n = 0;
  for (auto _ : state) {
    n = length_chain(g.dict.base, g.dict.size);
    benchmark::DoNotOptimize(n);
  }
  state.counters["records"] = n;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * g.dict.size);
}

// The examination that the first sorted gather or learnt word of a view
// makes: every record read and checked once.
void bench_examine(benchmark::State& state) {
  bool searchable = false;
  for (auto _ : state) {
    DictShape shape;
    searchable = dict_examine(&g.dict, &shape).searchable;
    benchmark::DoNotOptimize(searchable);
  }
  if (!searchable) state.SkipWithError("the built dictionary did not examine as searchable");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * g.dict.size);
}

void bench_build(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The build may use up the words it is given, so each pass gets a fresh copy, made while the
    // clock is stopped and then moved in.
    std::vector<std::string> copy = g.words;
    state.ResumeTiming();
    const std::string image = dict_build_image(std::move(copy));
    bytes = image.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["words"] = static_cast<double>(g.words.size());
  state.counters["bytes"] = static_cast<double>(bytes);
}

// One timed walk. `fold` must say the same about case as `predicate`: main counts the expected
// words with the first and walks with the second, and a mismatch stops the run before anything is
// measured.
struct Walk {
  const char* name;
  const char* prefix;
  PrefixPredicate predicate;
  bool fold;
};

const Walk kWalks[] = {
    {"dict_enumerate/nocase/s", "s", &prefix_match_nocase, true},
    {"dict_enumerate/case/s", "s", &prefix_match_case, false},
    {"dict_enumerate/nocase/con", "con", &prefix_match_nocase, true},
    {"dict_enumerate/case/con", "con", &prefix_match_case, false},
};
// Each of these names is used both to register a benchmark and in the ratio pairs, where the two
// must be equal.
constexpr char kFloor[] = "floor/memchr";
constexpr char kChain[] = "floor/length_chain";
constexpr char kBuild[] = "dict_build_image";
constexpr char kExamine[] = "dict_examine";

}  // namespace

// Builds a temporary dictionary from the word list, checks the walks and the length chain against
// counts made separately, and measures only if they agree. A failed check sets status to 1 and
// still reaches the cleanup at the end.
int main(int argc, char** argv) {
  const char* env = std::getenv("WORDLARK_WORDLIST");
  // A variable that is set but empty counts as not set.
  const std::string list_path = env && *env ? env : "/usr/share/dict/american-english-huge";
  if (!read_lines(list_path, &g.words)) {
    std::cerr << "cannot read the word list " << list_path << '\n';
    return 1;
  }

  const std::string image = dict_build_image(g.words);
  // The process id keeps runs at the same time from writing the same file.
  g.path = (std::filesystem::temp_directory_path() /
            ("wordlark-bench-" + std::to_string(getpid()) + ".db"))
               .string();
  if (!write_file(g.path, image)) {
    std::cerr << "cannot write " << g.path << '\n';
    return 1;
  }
  dict_init(&g.dict, nullptr);
  if (!dict_open_read(&g.dict, g.path.c_str())) {
    std::cerr << "cannot open " << g.path << '\n';
    // This return skips the cleanup at the end, so the file is removed here.
    std::remove(g.path.c_str());
    return 1;
  }

  // What the dictionary holds, found without the library: the records of
  // the built image are the filtered, distinct words.
  std::vector<std::string> stored;
  {
    std::vector<std::string> probe = g.words;
    // unique drops only neighbours that are equal, so the words are sorted first. The work is done
    // on a copy because bench_build needs the list as it was read.
    std::sort(probe.begin(), probe.end());
    probe.erase(std::unique(probe.begin(), probe.end()), probe.end());
    for (const std::string& w : probe) {
      bool ok = !w.empty();
      // One character that is not a word character drops the whole word.
      for (char c : w) ok = ok && is_default_word_char(static_cast<unsigned char>(c));
      if (ok) stored.push_back(w);
    }
  }

  int status = 0;
  for (const Walk& w : kWalks) {
    CountingSink sink;
    const uint32_t got = dict_enumerate(&g.dict, w.prefix, &sink, w.predicate);
    const uint32_t want = expected_matches(stored, w.prefix, w.fold);
    // Both the count the walk returns and the number of records the sink received must match the
    // list.
    if (got != want || sink.count != want) {
      std::cerr << w.name << ": the walk found " << got << " records, the word list has " << want
                << '\n';
      status = 1;
    }
  }

  if (length_chain(g.dict.base, g.dict.size) != stored.size()) {
    std::cerr << "the length chain did not step over every record\n";
    status = 1;
  }

  g.absent_byte = 0;
  // Ends at the first byte that does not occur, since absent_byte is then no longer 0. A byte that
  // did occur would let memchr stop early, and the floor would not cover the whole dictionary.
  for (unsigned b = 0x02; b < 0x20 && !g.absent_byte; ++b)
    if (!std::memchr(g.dict.base, static_cast<int>(b), g.dict.size))
      g.absent_byte = static_cast<uint8_t>(b);
  if (!g.absent_byte) {
    std::cerr << "every byte 0x02..0x1f occurs in the dictionary; no floor to measure\n";
    status = 1;
  }

  if (status == 0) {
    std::cout << "word list " << list_path << ": " << g.words.size() << " lines, " << stored.size()
              << " records, " << g.dict.size << " bytes mapped; floor scans for 0x" << std::hex
              << static_cast<unsigned>(g.absent_byte) << std::dec << '\n';

    std::vector<bench::RatioPair> pairs;
    for (const Walk& w : kWalks) {
      benchmark::RegisterBenchmark(w.name, bench_enumerate, w.prefix, w.predicate)
          ->Unit(benchmark::kMicrosecond);
      // The format's own floor: no walk that reads every record's lengths
      // gets below the bare chain of them.
      pairs.push_back({w.name, kChain});
    }
    benchmark::RegisterBenchmark(kFloor, bench_floor)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(kChain, bench_length_chain)->Unit(benchmark::kMicrosecond);
    // The length chain joins the two floors: the walks and the examination are set against it, and
    // it is set against memchr.
    pairs.push_back({kChain, kFloor});
    benchmark::RegisterBenchmark(kExamine, bench_examine)->Unit(benchmark::kMicrosecond);
    pairs.push_back({kExamine, kChain});
    benchmark::RegisterBenchmark(kBuild, bench_build)->Unit(benchmark::kMillisecond);
    pairs.push_back({kFloor, ""});
    pairs.push_back({kBuild, ""});

    status = bench::run_with_ratios(argc, argv, pairs, WORDLARK_BENCH_JSON_DEFAULT);
  }

  // Reached after a failed check too, so the temporary file is not left behind.
  dict_unmap(&g.dict);
  dict_release(&g.dict);
  std::remove(g.path.c_str());
  return status;
}
