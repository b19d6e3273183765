// Learning: one typed word into a temporary dictionary of 20 000 learnt
// words, and 1 MB of clipboard text imported as words, each beside SQLite
// doing the same into an indexed table (one row in autocommit with WAL; all
// rows in one transaction).
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ratio_report.h"
#include "dictdb/dict_file.h"
#include "dictdb/dict_order.h"
#include "dictdb/dict_query.h"
#include "dictdb/dict_words.h"
#include "tools/wordlark_dict/dict_build.h"

#ifndef WORDLARK_BENCH_JSON_DEFAULT
#define WORDLARK_BENCH_JSON_DEFAULT "learn_bench.json"
#endif

namespace {

using namespace wordlark;

std::filesystem::path g_dir;
std::vector<std::string> g_words;  // the word list, in its order
std::vector<std::string> g_learnt;  // 20 000 of them
std::string g_text;                 // about 1 MB of text made of words

int is_word(int c) { return c > 0 && c < 128 && (std::isalnum(c) || c == '#' || c == '_'); }

void write(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A fresh word each time, not in the dictionary, going in beside a learnt
// word picked at random, as a typed word does: an edit moves the bytes after
// its place, so words all put at one end would measure only that end.
std::string fresh_word(uint64_t n) {
  const uint64_t pick = (n * 0x9E3779B97F4A7C15ull) >> 40;
  return g_learnt[pick % g_learnt.size()] + "q" + std::to_string(n);
}
// Each repetition learns as many words into a dictionary made afresh, so
// that its figure does not depend on how many the one before had learnt.
constexpr int kLearnt = 2000;

void BM_dict_insert(benchmark::State& state) {
  const auto path = g_dir / "learn.db";
  write(path, dict_build_image(g_learnt));
  DictFile d;
  dict_init(&d, nullptr);
  dict_open_read(&d, path.string().c_str());
  // As the library learns: the temporary dictionary's shape is kept.
  DictShape shape;
  uint64_t n = 0;
  for (auto _ : state) {
    const std::string w = fresh_word(n++);
    if (!dict_insert_sorted(&d, &shape, w.c_str(), w.c_str()).inserted())
      state.SkipWithError("insert failed");
  }
  dict_unmap(&d);
  dict_release(&d);
}

void BM_dict_insert_words(benchmark::State& state) {
  const auto path = g_dir / "import.db";
  for (auto _ : state) {
    state.PauseTiming();
    write(path, dict_build_image(g_learnt));
    DictFile d;
    dict_init(&d, nullptr);
    dict_open_read(&d, path.string().c_str());
    std::vector<char> text(g_text.begin(), g_text.end());
    text.push_back('\0');
    state.ResumeTiming();
    const uint32_t added = dict_insert_words(&d, text.data(), static_cast<uint32_t>(text.size()), is_word);
    benchmark::DoNotOptimize(added);
    state.PauseTiming();
    dict_unmap(&d);
    dict_release(&d);
    state.ResumeTiming();
  }
}

struct Db {
  sqlite3* db = nullptr;
  explicit Db(const std::filesystem::path& p) {
    std::filesystem::remove(p);
    std::filesystem::remove(p.string() + "-wal");
    sqlite3_open(p.string().c_str(), &db);
    exec("PRAGMA journal_mode=WAL");
    exec("CREATE TABLE words(key TEXT PRIMARY KEY, value TEXT)");
  }
  ~Db() { sqlite3_close(db); }
  void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
};

void fill(Db& db, const std::vector<std::string>& words) {
  sqlite3_stmt* st;
  db.exec("BEGIN");
  sqlite3_prepare_v2(db.db, "INSERT OR IGNORE INTO words VALUES(?1, ?1)", -1, &st, nullptr);
  for (const std::string& w : words) {
    sqlite3_bind_text(st, 1, w.data(), static_cast<int>(w.size()), SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  db.exec("COMMIT");
}

void BM_sqlite_insert_one(benchmark::State& state) {
  Db db(g_dir / "one.sqlite");
  fill(db, g_learnt);
  sqlite3_stmt* st;
  sqlite3_prepare_v2(db.db, "INSERT OR IGNORE INTO words VALUES(?1, ?1)", -1, &st, nullptr);
  uint64_t n = 0;
  for (auto _ : state) {
    const std::string w = fresh_word(n++);
    sqlite3_bind_text(st, 1, w.data(), static_cast<int>(w.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError("insert failed");
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
}

void BM_sqlite_insert_text(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Db db(g_dir / "text.sqlite");
    fill(db, g_learnt);
    state.ResumeTiming();
    // The same work as the import: find the words, then insert them all.
    std::vector<std::string> words;
    const char* p = g_text.c_str();
    while (*p) {
      while (*p && !is_word(static_cast<signed char>(*p))) ++p;
      const char* start = p;
      while (*p && is_word(static_cast<signed char>(*p))) ++p;
      if (p > start) words.emplace_back(start, p);
    }
    fill(db, words);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* env = std::getenv("WORDLARK_WORDLIST");
  const std::string list = env && *env ? env : "/usr/share/dict/american-english-huge";
  std::ifstream in(list);
  for (std::string w; std::getline(in, w);) {
    bool ok = !w.empty();
    for (char c : w) ok = ok && is_word(static_cast<signed char>(c));
    if (ok) g_words.push_back(w);
  }
  if (g_words.size() < 40000) {
    std::fprintf(stderr, "learn_bench: %s has too few words\n", list.c_str());
    return 1;
  }
  std::mt19937 rng(20000);
  std::vector<std::string> shuffled = g_words;
  std::shuffle(shuffled.begin(), shuffled.end(), rng);
  g_learnt.assign(shuffled.begin(), shuffled.begin() + 20000);
  std::uniform_int_distribution<size_t> pick(0, shuffled.size() - 1);
  while (g_text.size() < 1 << 20) g_text += shuffled[pick(rng)] + (pick(rng) % 8 ? " " : ".\r\n");
  g_dir = std::filesystem::temp_directory_path() / ("wordlark-learn-" + std::to_string(getpid()));
  std::filesystem::create_directories(g_dir);
  std::printf("temporary dictionary: 20000 learnt words; text: %zu bytes\n", g_text.size());

  benchmark::RegisterBenchmark("learn/dict_insert", BM_dict_insert)->Iterations(kLearnt);
  benchmark::RegisterBenchmark("learn/sqlite_insert_autocommit_wal", BM_sqlite_insert_one)
      ->Iterations(kLearnt);
  benchmark::RegisterBenchmark("import/dict_insert_words_1MB", BM_dict_insert_words)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("import/sqlite_one_transaction_1MB", BM_sqlite_insert_text)
      ->Unit(benchmark::kMillisecond);
  const int status = bench::run_with_ratios(
      argc, argv,
      {{"learn/dict_insert", "learn/sqlite_insert_autocommit_wal"},
       {"learn/sqlite_insert_autocommit_wal", ""},
       {"import/dict_insert_words_1MB", "import/sqlite_one_transaction_1MB"},
       {"import/sqlite_one_transaction_1MB", ""}},
      WORDLARK_BENCH_JSON_DEFAULT);
  std::filesystem::remove_all(g_dir);
  return status;
}
