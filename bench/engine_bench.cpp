// Keystrokes through the hook procedure on the simulated desktop, over the
// large word list, set against SQLite's indexed prefix query returning the
// same rows for the same prefix.
#include <bitset>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <malloc.h>

#include <benchmark/benchmark.h>

#include "bench/keystroke_fixture.h"
#include "bench/ratio_report.h"

#ifndef WORDLARK_BENCH_JSON_DEFAULT
#define WORDLARK_BENCH_JSON_DEFAULT "engine_bench.json"
#endif

namespace {

using namespace wordlark;
using bench::KeystrokeFixture;

constexpr uint8_t kF5 = 0x74;

// ---- the baseline ----

class PrefixQuery {
 public:
  explicit PrefixQuery(const std::vector<std::string>& keys) {
    if (sqlite3_open(":memory:", &db_) != SQLITE_OK) fail("open");
    // NOCASE folds ASCII letters only, as the engine's predicate does, so
    // the range over the folded prefix holds exactly the engine's rows.
    exec("CREATE TABLE words(key TEXT COLLATE NOCASE, value TEXT)");
    exec("BEGIN");
    sqlite3_stmt* ins = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT INTO words VALUES(?1, ?1)", -1, &ins, nullptr) != SQLITE_OK)
      fail("prepare insert");
    for (const std::string& k : keys) {
      sqlite3_bind_text(ins, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      if (sqlite3_step(ins) != SQLITE_DONE) fail("insert");
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    exec("COMMIT");
    // Covering the value too: the query never touches the table itself.
    exec("CREATE INDEX words_key ON words(key, value)");
    exec("ANALYZE");
    if (sqlite3_prepare_v2(db_, "SELECT key, value FROM words WHERE key >= ?1 AND key < ?2", -1,
                           &query_, nullptr) != SQLITE_OK)
      fail("prepare query");
  }
  ~PrefixQuery() {
    sqlite3_finalize(query_);
    sqlite3_close(db_);
  }
  PrefixQuery(const PrefixQuery&) = delete;
  PrefixQuery& operator=(const PrefixQuery&) = delete;

  std::string plan() {
    sqlite3_stmt* s = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db_,
                           "EXPLAIN QUERY PLAN SELECT key, value FROM words "
                           "WHERE key >= ?1 AND key < ?2",
                           -1, &s, nullptr) != SQLITE_OK)
      return "?";
    while (sqlite3_step(s) == SQLITE_ROW) {
      if (!out.empty()) out += "; ";
      out += reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
    }
    sqlite3_finalize(s);
    return out;
  }

  // Steps every row for the prefix, reading both columns; the row count.
  // With `keys`, the keys are collected as well.
  uint32_t run(const std::string& lo, const std::string& hi, std::vector<std::string>* keys,
               uint64_t* checksum) {
    sqlite3_bind_text(query_, 1, lo.data(), static_cast<int>(lo.size()), SQLITE_STATIC);
    sqlite3_bind_text(query_, 2, hi.data(), static_cast<int>(hi.size()), SQLITE_STATIC);
    uint32_t rows = 0;
    uint64_t sum = 0;
    while (sqlite3_step(query_) == SQLITE_ROW) {
      const unsigned char* k = sqlite3_column_text(query_, 0);
      const int kl = sqlite3_column_bytes(query_, 0);
      const unsigned char* v = sqlite3_column_text(query_, 1);
      const int vl = sqlite3_column_bytes(query_, 1);
      sum += static_cast<uint64_t>(kl + vl) + (kl ? k[kl - 1] : 0) + (vl ? v[vl - 1] : 0);
      if (keys) keys->emplace_back(reinterpret_cast<const char*>(k), static_cast<size_t>(kl));
      ++rows;
    }
    sqlite3_reset(query_);
    *checksum += sum;
    return rows;
  }

 private:
  [[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string("sqlite ") + what + ": " + sqlite3_errmsg(db_));
  }
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(sql);
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* query_ = nullptr;
};

// The half-open range of folded keys that begin with the folded prefix.
std::pair<std::string, std::string> prefix_range(std::string p) {
  for (char& c : p)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c | 0x20);
  std::string hi = p;
  hi.back() = static_cast<char>(hi.back() + 1);
  return {p, hi};
}

// ---- the world ----

std::unique_ptr<KeystrokeFixture> fx;
std::unique_ptr<PrefixQuery> sql;

// The engine's state right after typing a prefix through the desktop, so a
// costly gather need not be repeated between iterations that consume it.
struct Snapshot {
  std::string composition;
  std::vector<Candidate> items;
  std::string matched;  // what the items were matched against: narrowing starts from it
  bool matched_case = false;
  std::vector<CandidateStretch> stretches;
};
Snapshot snap_s;
uint32_t st_rows = 0;  // the candidates typing "st" gives

Snapshot take_snapshot() {
  HookProcess& p = fx->process();
  return Snapshot{p.composition.text, p.candidates.items, p.candidates.matched,
                  p.candidates.matched_case, p.candidates.stretches};
}

void restore(const Snapshot& s) {
  HookProcess& p = fx->process();
  p.composition.text = s.composition;
  p.candidates.items = s.items;
  p.candidates.matched = s.matched;
  p.candidates.matched_case = s.matched_case;
  p.candidates.stretches = s.stretches;
  p.candidates.current_index = 0;
  p.candidates.out_of_memory = false;
}

bool same_items(const std::vector<Candidate>& a, const std::vector<Candidate>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].record != b[i].record) return false;
  return true;
}

uint8_t letter_vk(char c) { return static_cast<uint8_t>(c - 'a' + 'A'); }

using Clock = std::chrono::steady_clock;

// Each figure is the clock read around the timed keystroke or query only
// (manual time): the untimed steps between iterations then add nothing,
// where PauseTiming would add its own clock reads to every iteration.
class Stopwatch {
 public:
  void start() { t0_ = Clock::now(); }
  void stop(benchmark::State& state) {
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0_).count());
  }

 private:
  Clock::time_point t0_;
};

// ---- the figures ----

void bench_sqlite(benchmark::State& state, std::string prefix) {
  const auto [lo, hi] = prefix_range(prefix);
  uint64_t sum = 0;
  uint32_t rows = 0;
  Stopwatch w;
  for (auto _ : state) {
    w.start();
    rows = sql->run(lo, hi, nullptr, &sum);
    w.stop(state);
    benchmark::DoNotOptimize(sum);
  }
  state.counters["rows"] = rows;
}

// The letter's press and release from an empty composition; Backspace back
// to empty is untimed.
void bench_first_letter(benchmark::State& state, char letter) {
  fx->clear_composition();
  fx->clear_logs();
  uint32_t rows = 0;
  Stopwatch w;
  for (auto _ : state) {
    w.start();
    const intptr_t r = fx->tap(letter_vk(letter));
    w.stop(state);
    rows = fx->candidate_count();
    if (r != 1 || fx->composition() != std::string(1, letter)) {
      state.SkipWithError("the letter was not taken into the word");
      break;
    }
    fx->tap(vk::kBack);
    fx->clear_logs();
  }
  fx->clear_composition();
  state.counters["rows"] = rows;
}

// The two parts of a first letter's gathering, apart: fetching the records
// from every dictionary (without a recent list), and ordering them by it.
void bench_gather(benchmark::State& state) {
  HookProcess& p = fx->process();
  Composition comp;
  comp.text = "s";
  CandidateList list;
  Stopwatch w;
  for (auto _ : state) {
    w.start();
    gather_candidates(list, p.learning.dicts, comp, nullptr, false);
    w.stop(state);
  }
  state.counters["rows"] = list.count();
}

// What typing "s" gathers, without a recent list: the input of the steps
// measured apart below.
CandidateList gathered_for_s() {
  Composition comp;
  comp.text = "s";
  CandidateList gathered;
  gather_candidates(gathered, fx->process().learning.dicts, comp, nullptr, false);
  return gathered;
}

void bench_order(benchmark::State& state) {
  HookProcess& p = fx->process();
  const CandidateList gathered = gathered_for_s();
  CandidateList list;
  // As the gathering hands it over: one stretch from the sorted dictionary.
  const std::vector<CandidateStretch> one{{0, gathered.count(), true}};
  Stopwatch w;
  for (auto _ : state) {
    list.items = gathered.items;
    std::vector<CandidateStretch> stretches = one;
    w.start();
    order_by_recency(list, p.learning.recent, stretches);
    w.stop(state);
  }
}

// Leaving out repeated records, at its worst: the same sorted stretch
// twice, as a word list listed in two dictionaries would give, so that
// every candidate of the second is searched for in the first and dropped.
void bench_drop_repeated(benchmark::State& state) {
  const CandidateList gathered = gathered_for_s();
  const uint32_t n = gathered.count();
  CandidateList list;
  Stopwatch w;
  for (auto _ : state) {
    list.items = gathered.items;
    list.items.insert(list.items.end(), gathered.items.begin(), gathered.items.end());
    std::vector<CandidateStretch> stretches{{0, n, true}, {n, 2 * n, true}};
    w.start();
    drop_repeated_candidates(list, stretches);
    w.stop(state);
  }
  state.counters["rows"] = list.count();
}

// Leaving out repeated records as the shipped dictionaries give them: four
// sorted stretches that share no record, their keys interleaved (each word
// of the list goes to one of them in turn), so that every pair of stretches
// is walked side by side and nothing is dropped.
// known: the four come from listed dictionaries that an earlier "s" found
// to share nothing, as every first letter after the first of its kind.
void bench_drop_disjoint(benchmark::State& state, bool known) {
  const CandidateList gathered = gathered_for_s();
  constexpr uint32_t kStretches = 4;
  std::vector<Candidate> interleaved;
  std::vector<CandidateStretch> stretches;
  for (uint32_t k = 0; k < kStretches; ++k) {
    const uint32_t begin = static_cast<uint32_t>(interleaved.size());
    for (uint32_t i = k; i < gathered.count(); i += kStretches)
      interleaved.push_back(gathered.items[i]);
    stretches.push_back({begin, static_cast<uint32_t>(interleaved.size()), true,
                         static_cast<int32_t>(k)});
  }
  DictSet listed;  // four dictionaries without views: only what is found out about them
  listed.list.resize(kStretches);
  std::bitset<256> first_bytes;
  first_bytes.set('s').set('S');
  CandidateList list;
  auto drop = [&](std::vector<CandidateStretch>& stretches) {
    if (known)
      drop_repeated_candidates(list, stretches, listed, first_bytes, true);
    else
      drop_repeated_candidates(list, stretches);
  };
  list.items = interleaved;
  std::vector<CandidateStretch> first = stretches;
  drop(first);
  Stopwatch w;
  for (auto _ : state) {
    list.items = interleaved;
    std::vector<CandidateStretch> these = stretches;
    w.start();
    drop(these);
    w.stop(state);
  }
  state.counters["rows"] = list.count();
}

// The narrowing alone: the candidates typing "s" left, down to "st".
void bench_narrow(benchmark::State& state) {
  CandidateList list;
  Composition comp;
  comp.text = "st";
  Stopwatch w;
  for (auto _ : state) {
    list.items = snap_s.items;
    list.matched = snap_s.matched;
    list.matched_case = snap_s.matched_case;
    list.stretches = snap_s.stretches;
    w.start();
    narrow_candidates(list, comp, false);
    w.stop(state);
    if (list.count() != st_rows) {
      state.SkipWithError("narrowing \"s\" to \"st\" left other candidates than typing \"st\"");
      break;
    }
  }
  state.counters["rows"] = list.count();
}

// 't' after "s": narrowing. The state typing "s" leaves is put back from a
// snapshot between iterations (a real Backspace would gather again).
void bench_further_letter(benchmark::State& state) {
  fx->clear_composition();
  fx->clear_logs();
  uint32_t rows = 0;
  Stopwatch w;
  for (auto _ : state) {
    restore(snap_s);
    fx->clear_logs();
    w.start();
    const intptr_t r = fx->tap(letter_vk('t'));
    w.stop(state);
    rows = fx->candidate_count();
    if (r != 1 || fx->composition() != "st") {
      state.SkipWithError("'t' was not taken into the word");
      break;
    }
    if (rows != st_rows) {
      state.SkipWithError("'t' after the restored \"s\" left other candidates than typing \"st\"");
      break;
    }
  }
  fx->clear_composition();
  state.counters["rows"] = rows;
}

// Backspace after "str": a fresh gather for "st". Typing 'r' again between
// iterations is untimed.
void bench_backspace(benchmark::State& state) {
  fx->clear_composition();
  fx->type_letters("str");
  fx->clear_logs();
  uint32_t rows = 0;
  Stopwatch w;
  for (auto _ : state) {
    w.start();
    const intptr_t r = fx->tap(vk::kBack);
    w.stop(state);
    rows = fx->candidate_count();
    if (r != 1 || fx->composition() != "st") {
      state.SkipWithError("Backspace did not leave \"st\"");
      break;
    }
    fx->tap(letter_vk('r'));
    fx->clear_logs();
  }
  fx->clear_composition();
  state.counters["rows"] = rows;
}

// Page Down or Down, press and release, with "s" typed; before the last
// page is reached the state typing "s" leaves is put back (untimed).
void bench_move(benchmark::State& state, uint8_t key) {
  fx->clear_composition();
  restore(snap_s);
  fx->clear_logs();
  CandidateList& list = fx->process().candidates;
  const uint32_t stop = list.count() > 2 * list.page_size ? list.count() - 2 * list.page_size : 0;
  Stopwatch w;
  for (auto _ : state) {
    if (list.current_index >= stop) restore(snap_s);
    if (fx->logs_large()) fx->clear_logs();
    w.start();
    const intptr_t r = fx->tap(key);
    w.stop(state);
    if (r != 1) {
      state.SkipWithError("the move was not taken");
      break;
    }
  }
  if (fx->desktop().beeps) state.SkipWithError("a move beeped (nothing to move to)");
  fx->clear_composition();
  fx->clear_logs();
}

// Ctrl+1 with "s" typed: the press and release of '1' with Ctrl held. The
// state typing "s" leaves, and the press and release of Ctrl, are untimed.
void bench_choose(benchmark::State& state) {
  fx->clear_composition();
  fx->clear_logs();
  const std::string want(snap_s.items[0].value(), snap_s.items[0].value_len);
  Stopwatch w;
  for (auto _ : state) {
    restore(snap_s);
    fx->clear_logs();
    fx->desktop().press(vk::kControl);
    w.start();
    const intptr_t r = fx->tap('1');
    w.stop(state);
    fx->desktop().release(vk::kControl);
    if (r != 1 || !fx->composition().empty() || fx->desktop().editor_text != want) {
      state.SkipWithError("Ctrl+1 did not deliver the first candidate");
      break;
    }
  }
  fx->clear_composition();
  fx->clear_logs();
}

// A key the hook passes on (F5, nothing typed): the fixed cost of one
// keystroke through the hook and the simulated desktop.
void bench_passed_on(benchmark::State& state) {
  fx->clear_composition();
  fx->clear_logs();
  Stopwatch w;
  for (auto _ : state) {
    if (fx->logs_large()) fx->clear_logs();
    w.start();
    const intptr_t r = fx->tap(kF5);
    w.stop(state);
    if (r != 0) {
      state.SkipWithError("F5 was swallowed");
      break;
    }
  }
  fx->clear_logs();
}

// Two clock reads with nothing between: what the stopwatch adds to a figure.
void bench_stopwatch(benchmark::State& state) {
  Stopwatch w;
  for (auto _ : state) {
    w.start();
    w.stop(state);
  }
}

// ---- checks before measuring ----

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The engine's rows after `typed` (leaving `expect` composed) against the
// query's rows for `expect`.
bool check_rows(const std::string& label, const std::string& typed_then, const std::string& expect) {
  fx->clear_composition();
  for (char c : typed_then) fx->tap(c == '\b' ? vk::kBack : letter_vk(c));
  if (fx->composition() != expect) {
    std::cerr << label << ": the word is \"" << fx->composition() << "\", not \"" << expect
              << "\"\n";
    return false;
  }
  const std::vector<std::string> engine = sorted(fx->candidate_keys());
  std::vector<std::string> rows;
  uint64_t sum = 0;
  const auto [lo, hi] = prefix_range(expect);
  sql->run(lo, hi, &rows, &sum);
  rows = sorted(rows);
  std::printf("  %-28s engine %6zu rows, sqlite %6zu rows%s\n", label.c_str(), engine.size(),
              rows.size(), engine == rows ? "" : "  MISMATCH");
  fx->clear_composition();
  fx->clear_logs();
  if (engine != rows) {
    std::cerr << label << ": the engine and the query return different rows\n";
    return false;
  }
  return true;
}

bool check_world() {
  bool ok = true;
  ok = check_rows("first letter s", "s", "s") && ok;
  ok = check_rows("first letter q", "q", "q") && ok;
  ok = check_rows("further letter st", "st", "st") && ok;
  ok = check_rows("backspace str -> st", "str\b", "st") && ok;
  if (!ok) return false;

  // The snapshot must be what typing "s" leaves.
  fx->clear_composition();
  fx->type_letters("s");
  snap_s = take_snapshot();
  const Candidate& first = snap_s.items.at(0);
  const std::string first_key(first.key(), first.key_len);
  const RecentList* recent = fx->process().learning.recent;
  const int32_t pos = recent_index_of(recent, first.key(), first.key_len);
  int recent_s = 0;
  for (const std::string& w : recent->words) recent_s += !w.empty() && (w[0] == 's' || w[0] == 'S');
  std::printf("  recent list: %zu words, %d beginning with s; first candidate for s: \"%s\" "
              "(recent position %d)\n",
              recent->words.size(), recent_s, first_key.c_str(), pos);
  if (pos < 0) {
    std::cerr << "the first candidate for s is no recent word: no ordering took place\n";
    return false;
  }
  fx->clear_composition();
  fx->type_letters("s");
  if (!same_items(snap_s.items, fx->process().candidates.items)) {
    std::cerr << "typing \"s\" twice gives different candidates\n";
    return false;
  }
  fx->clear_composition();
  restore(snap_s);
  fx->tap(letter_vk('t'));
  const std::vector<Candidate> narrowed = fx->process().candidates.items;
  fx->clear_composition();
  fx->type_letters("st");
  st_rows = fx->candidate_count();
  if (!same_items(narrowed, fx->process().candidates.items)) {
    std::cerr << "typing 't' after the restored \"s\" gives other candidates than typing \"st\"\n";
    return false;
  }
  fx->clear_composition();

  // Ctrl+1 delivers the first candidate's value.
  restore(snap_s);
  fx->clear_logs();
  fx->desktop().chord({vk::kControl, '1'});
  const std::string want(first.value(), first.value_len);
  if (fx->desktop().editor_text != want || !fx->composition().empty()) {
    std::cerr << "Ctrl+1 gave \"" << fx->desktop().editor_text << "\", not \"" << want << "\"\n";
    return false;
  }
  fx->clear_logs();
  if (!sim::SimWorld::dict_keys(fx->world().tmp_db_path()).empty()) {
    std::cerr << "the temporary dictionary is not empty\n";
    return false;
  }
  return true;
}

// A run's name without what Google Benchmark appends for the settings
// ("/min_time:0.100", "/manual_time").
std::string plain_name(const std::string& run) {
  std::string out;
  size_t at = 0;
  while (at <= run.size()) {
    size_t end = run.find('/', at);
    if (end == std::string::npos) end = run.size();
    const std::string part = run.substr(at, end - at);
    if (part != "manual_time" && part.rfind("min_time:", 0) != 0) {
      if (!out.empty()) out += '/';
      out += part;
    }
    at = end + 1;
  }
  return out;
}

// Heap the library holds beyond the mapped dictionary pages: after it
// attached, while a one-letter word with all its candidates is composed,
// and after that word ended. No dictionary is ever copied to the heap.
std::vector<bench::Figure> memory_figures;

double heap_kib() { return static_cast<double>(mallinfo2().uordblks) / 1024.0; }

void measure_memory() {
  // The simulated desktop's own records are dropped before each reading.
  fx->clear_composition();
  fx->clear_logs();
  const double before = heap_kib();
  fx->type_letters("s");
  fx->clear_logs();
  const double composing = heap_kib();
  const size_t candidates = fx->candidate_count();
  fx->clear_composition();
  fx->clear_logs();
  const double after = heap_kib();
  auto add = [](const char* name, double kib) {
    bench::Figure f;
    f.name = name;
    f.value = kib;
    f.unit = "KiB";
    memory_figures.push_back(f);
  };
  add("memory/heap_while_composing_s", composing - before);
  add("memory/heap_after_the_word", after - before);
  std::printf("memory: the composition \"s\" holds %.0f KiB of heap (%zu candidates); "
              "%.0f KiB stay after it ends\n",
              composing - before, candidates, after - before);
}

// As bench::run_with_ratios, with the figures under the names they were
// registered with, and the ratios the table shows as 0.00x spelt out.
int run_and_report(int argc, char** argv, const std::vector<bench::RatioPair>& pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                      : benchmark::ConsoleReporter::OO_None);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::map<std::string, double> ns_per_op, spreads;
  for (const auto& [name, ns] : reporter.ns_per_op()) ns_per_op[plain_name(name)] = ns;
  for (const auto& [name, ns] : reporter.spread_ns()) spreads[plain_name(name)] = ns;
  std::vector<bench::Figure> figures = bench::make_figures(ns_per_op, pairs, spreads);
  if (figures.empty()) return 0;  // e.g. only listed; keep the last figures
  for (const bench::Figure& m : memory_figures) figures.push_back(m);
  bench::print_table(std::cout, figures);
  // The keys that follow a first letter, set against it.
  const auto first = ns_per_op.find("engine/first_letter/s");
  if (first != ns_per_op.end() && first->second > 0) {
    std::printf("against engine/first_letter/s:");
    for (const char* name : {"engine/further_letter/st", "engine/page_down/s", "engine/step_down/s"})
      if (const auto it = ns_per_op.find(name); it != ns_per_op.end())
        std::printf(" %s %.3fx", name, it->second / first->second);
    std::printf("\n");
  }
  for (const bench::Figure& f : figures)
    if (!f.baseline.empty() && f.ratio > 0 && f.ratio < 0.01)
      std::printf("  %s: ratio %.3g (%s takes %.0f times as long)\n", f.name.c_str(), f.ratio,
                  f.baseline.c_str(), 1 / f.ratio);

  const char* env = std::getenv("WORDLARK_BENCH_JSON");
  const std::string path = env && *env ? env : WORDLARK_BENCH_JSON_DEFAULT;
  if (!bench::write_json(path, figures)) {
    std::cerr << "cannot write " << path << '\n';
    return 1;
  }
  std::cout << "\nfigures written to " << path << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("WORDLARK_WORDLIST");
  const std::string list_path = env && *env ? env : "/usr/share/dict/american-english-huge";
  // WORDLARK_BENCH_SCALE=10: the same figures over a dictionary grown ten
  // times from the list, to show whether the ratios hold as it grows.
  const char* scale_env = std::getenv("WORDLARK_BENCH_SCALE");
  const int scale = scale_env && *scale_env ? std::max(1, std::atoi(scale_env)) : 1;
  int status = 0;
  try {
    // Recent words beginning with the measured prefixes, longest first.
    fx = std::make_unique<KeystrokeFixture>(
        list_path,
        std::vector<std::pair<std::string, int>>{{"str", 6}, {"st", 10}, {"s", 24}, {"q", 5}},
        scale);
    sql = std::make_unique<PrefixQuery>(fx->keys());
    std::printf("word list %s%s: %zu records in db_list, empty temporary dictionary\n",
                list_path.c_str(), scale > 1 ? (" grown " + std::to_string(scale) + " times").c_str() : "",
                fx->keys().size());
    std::printf("sqlite plan: %s\n", sql->plan().c_str());
    if (!check_world()) {
      std::cerr << "engine_bench: the engine and the baseline do not agree; nothing measured\n";
      return 1;
    }
    measure_memory();

    const std::vector<std::pair<std::string, std::string>> pairs_in = {
        {"engine/first_letter/s", "sqlite/prefix/s"},
        {"engine/first_letter/q", "sqlite/prefix/q"},
        {"engine/gather/s", "sqlite/prefix/s"},
        {"engine/order/s", "engine/gather/s"},
        {"engine/drop_repeated/s", "engine/gather/s"},
        {"engine/drop_disjoint/s", "engine/gather/s"},
        {"engine/drop_disjoint_known/s", "engine/drop_disjoint/s"},
        {"engine/further_letter/st", "sqlite/prefix/st"},
        {"engine/narrow/st", "engine/further_letter/st"},
        {"engine/backspace/st", "sqlite/prefix/st"},
        {"engine/page_down/s", "sqlite/prefix/s"},
        {"engine/step_down/s", "sqlite/prefix/s"},
        {"engine/choose_ctrl1/s", "sqlite/prefix/s"},
        {"engine/key_passed_on", ""},
        {"floor/stopwatch", ""},
        {"sqlite/prefix/s", ""},
        {"sqlite/prefix/st", ""},
        {"sqlite/prefix/q", ""},
    };
    const std::vector<benchmark::internal::Benchmark*> registered = {
        benchmark::RegisterBenchmark("sqlite/prefix/s", bench_sqlite, std::string("s")),
        benchmark::RegisterBenchmark("sqlite/prefix/st", bench_sqlite, std::string("st")),
        benchmark::RegisterBenchmark("sqlite/prefix/q", bench_sqlite, std::string("q")),
        benchmark::RegisterBenchmark("engine/first_letter/s", bench_first_letter, 's'),
        benchmark::RegisterBenchmark("engine/first_letter/q", bench_first_letter, 'q'),
        benchmark::RegisterBenchmark("engine/gather/s", bench_gather),
        benchmark::RegisterBenchmark("engine/order/s", bench_order),
        benchmark::RegisterBenchmark("engine/drop_repeated/s", bench_drop_repeated),
        benchmark::RegisterBenchmark("engine/drop_disjoint/s", bench_drop_disjoint, false),
        benchmark::RegisterBenchmark("engine/drop_disjoint_known/s", bench_drop_disjoint, true),
        benchmark::RegisterBenchmark("engine/narrow/st", bench_narrow),
        benchmark::RegisterBenchmark("engine/further_letter/st", bench_further_letter),
        benchmark::RegisterBenchmark("engine/backspace/st", bench_backspace),
        benchmark::RegisterBenchmark("engine/page_down/s", bench_move, vk::kNext),
        benchmark::RegisterBenchmark("engine/step_down/s", bench_move, vk::kDown),
        // Putting the typed "s" back costs some 20 times the choose itself.
        benchmark::RegisterBenchmark("engine/choose_ctrl1/s", bench_choose)->MinTime(0.1),
        benchmark::RegisterBenchmark("engine/key_passed_on", bench_passed_on),
        benchmark::RegisterBenchmark("floor/stopwatch", bench_stopwatch),
    };
    for (benchmark::internal::Benchmark* b : registered) b->UseManualTime()->Unit(benchmark::kMicrosecond);
    std::vector<bench::RatioPair> pairs;
    for (const auto& [f, b] : pairs_in) pairs.push_back({f, b});
    status = run_and_report(argc, argv, pairs);
  } catch (const std::exception& e) {
    std::cerr << "engine_bench: " << e.what() << '\n';
    status = 1;
  }
  sql.reset();
  fx.reset();
  return status;
}
