// Keystroke savings: the real engine on the simulated desktop types a text
// as a typist who types letters until the word stands on the first page of
// candidates, then chooses it with Ctrl+digit (one keystroke), and types
// every separator. Learning and recency are on; each set of dictionaries
// starts from an empty learnt dictionary and recent list. The savings rate
// is 1 - keystrokes with / keystrokes without (one a character).
//
// Then, with the last set, a history run: the first half of the text is
// typed as the user's earlier writing (learnt, uncounted) and the second
// half is measured, once as today (no pairs) and once predicted (the pairs
// of words learnt, the candidates ranked by the previous word, and the
// next words offered after a space, chosen with Ctrl+digit when the word
// is among them).
//
//   ksr_bench TEXT JSON NAME=LIST[,LIST...]...
//
// TEXT is read with every run of blanks and line breaks as one space; each
// LIST is a word list (one word a line) standing for one dictionary, in
// db_list order. Exits 1 when the text that arrived is not the input.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "keyhook/case_fit.h"
#include "keyhook/char_class.h"
#include "sim/sim_world.h"

namespace wordlark {
namespace {

struct DictionarySet {
  std::string name;
  std::vector<std::string> lists;
};

struct Result {
  std::string name;
  uint64_t keystrokes = 0;
  uint64_t chosen = 0;
  uint64_t without = 0;  // the characters measured
  uint64_t offered = 0;  // words chosen before any letter
  bool arrived_whole = false;
};

struct Run {
  size_t measured_from = 0;  // characters before it are history, not counted
  bool predicted = false;
};

bool read_file(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

std::string one_space_between(const std::string& raw) {
  std::string out;
  bool blank = false;
  for (char c : raw) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

bool read_records(const std::string& path, sim::Records* out) {
  std::string text;
  if (!read_file(path, &text)) return false;
  std::istringstream in(text);
  std::string w;
  while (std::getline(in, w)) {
    if (!w.empty() && w.back() == '\r') w.pop_back();
    if (!w.empty()) out->emplace_back(w, w);
  }
  return true;
}

// The row of the first page that would deliver exactly `word`, or -1.
int row_delivering(HookProcess& p, const std::string& word) {
  const CandidateList& list = p.candidates;
  if (list.current_index != 0) return -1;
  for (uint32_t i = 0; i < list.page_end(); ++i) {
    const Candidate& c = list.items[i];
    if (fit_case(p.composition.text, c.key(), c.key_len, c.value(), c.value_len, p.cases) == word)
      return static_cast<int>(i);
  }
  return -1;
}

bool run_set(const DictionarySet& set, const std::string& text, const Run& run, Result* r) {
  sim::WorldOptions o;
  for (const std::string& path : set.lists) {
    sim::Records records;
    if (!read_records(path, &records)) {
      std::fprintf(stderr, "ksr_bench: cannot read %s\n", path.c_str());
      return false;
    }
    o.db_list.push_back(std::move(records));
  }
  o.recent_words = std::vector<std::string>{};
  if (run.predicted) {
    o.pairs = sim::Records{};
    o.predict_next = 1;
  }
  o.min_word_len = 4;  // as the shipped settings
  o.word_elements = "#0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
  sim::SimWorld w(o);
  if (!w.start()) {
    std::fprintf(stderr, "ksr_bench: the library did not load\n");
    return false;
  }
  r->name = set.name;
  r->without = text.size() - std::min(run.measured_from, text.size());
  size_t i = 0;
  uint64_t keystrokes = 0, chosen = 0, offered = 0;
  while (i < text.size()) {
    if (i == run.measured_from) keystrokes = chosen = offered = 0;
    const bool word_char = chartype_is_word(w.shared, static_cast<uint8_t>(text[i])) != 0;
    if (!word_char) {
      w.desktop.type(std::string(1, text[i]));
      ++keystrokes;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && chartype_is_word(w.shared, static_cast<uint8_t>(text[end]))) ++end;
    const std::string word = text.substr(i, end - i);
    // The next words offered before any letter: one key for the word.
    if (word.size() >= 2 && w.process().next.offering) {
      const int row = row_delivering(w.process(), word);
      if (row >= 0) {
        w.desktop.chord({vk::kControl, static_cast<uint8_t>('1' + row)});
        ++keystrokes;
        ++chosen;
        ++offered;
        i = end;
        continue;
      }
    }
    size_t typed = 0;
    while (typed < word.size()) {
      w.desktop.type(std::string(1, word[typed]));
      ++typed;
      ++keystrokes;
      // Choosing saves keys only while two or more letters are left.
      if (typed + 1 >= word.size()) continue;
      const int row = row_delivering(w.process(), word);
      if (row < 0) continue;
      w.desktop.chord({vk::kControl, static_cast<uint8_t>('1' + row)});
      ++keystrokes;
      ++chosen;
      break;
    }
    i = end;
  }
  // A word at the very end is ended by a Shift tap, as the user would.
  if (!w.process().composition.empty()) {
    w.desktop.chord({vk::kShift});
    ++keystrokes;
  }
  r->keystrokes = keystrokes;
  r->chosen = chosen;
  r->offered = offered;
  w.desktop.pump();
  r->arrived_whole = w.desktop.editor_text == text;
  if (!r->arrived_whole) {
    size_t at = 0;
    while (at < text.size() && at < w.desktop.editor_text.size() && text[at] == w.desktop.editor_text[at]) ++at;
    std::fprintf(stderr, "ksr_bench: %s: the text that arrived differs from the input at character %zu: \"%s\"\n",
                 set.name.c_str(), at, w.desktop.editor_text.substr(at, 40).c_str());
  }
  return true;
}

double savings(uint64_t with, uint64_t without) {
  return without ? 100.0 * (1.0 - static_cast<double>(with) / static_cast<double>(without)) : 0.0;
}

}  // namespace
}  // namespace wordlark

int main(int argc, char** argv) {
  using namespace wordlark;
  if (argc < 4) {
    std::fprintf(stderr, "usage: ksr_bench TEXT JSON NAME=LIST[,LIST...]...\n");
    return 2;
  }
  std::string raw;
  if (!read_file(argv[1], &raw)) {
    std::fprintf(stderr, "ksr_bench: cannot read %s\n", argv[1]);
    return 2;
  }
  const std::string text = one_space_between(raw);
  for (unsigned char c : text)
    if (c < 0x20 || c > 0x7E) {
      std::fprintf(stderr, "ksr_bench: the text has byte %u, which no US key types\n", c);
      return 2;
    }
  std::vector<DictionarySet> sets;
  for (int a = 3; a < argc; ++a) {
    const std::string arg = argv[a];
    const size_t eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "ksr_bench: expected NAME=LIST[,LIST...], not %s\n", argv[a]);
      return 2;
    }
    DictionarySet s{arg.substr(0, eq), {}};
    std::istringstream lists(arg.substr(eq + 1));
    std::string path;
    while (std::getline(lists, path, ',')) s.lists.push_back(path);
    sets.push_back(std::move(s));
  }
  std::vector<Result> results;
  bool ok = true;
  for (const DictionarySet& s : sets) {
    Result r;
    if (!run_set(s, text, Run{}, &r)) return 2;
    ok = ok && r.arrived_whole;
    results.push_back(r);
  }
  // The history ends at the first word start from the middle on.
  size_t half = text.size() / 2;
  while (half < text.size() && text[half] != ' ') ++half;
  if (half < text.size()) ++half;
  std::vector<Result> history;
  for (bool predicted : {false, true}) {
    Result r;
    if (!run_set(sets.back(), text, Run{half, predicted}, &r)) return 2;
    r.name = predicted ? "predicted" : sets.back().name;
    ok = ok && r.arrived_whole;
    history.push_back(r);
  }

  const uint64_t without = text.size();
  std::printf("%-14s %12s %12s %10s %9s\n", "dictionaries", "keystrokes", "without", "chosen", "savings");
  for (const Result& r : results)
    std::printf("%-14s %12llu %12llu %10llu %8.1f%%\n", r.name.c_str(),
                static_cast<unsigned long long>(r.keystrokes), static_cast<unsigned long long>(without),
                static_cast<unsigned long long>(r.chosen), savings(r.keystrokes, without));
  if (results.size() > 1)
    std::printf("%s against %s: %+.1f points\n", results.back().name.c_str(), results.front().name.c_str(),
                savings(results.back().keystrokes, without) - savings(results.front().keystrokes, without));

  std::printf("with history (the first %zu characters typed before, the other %llu measured):\n", half,
              static_cast<unsigned long long>(history.front().without));
  std::printf("%-14s %12s %12s %10s %9s %9s\n", "ranking", "keystrokes", "without", "chosen", "offered",
              "savings");
  for (const Result& r : history)
    std::printf("%-14s %12llu %12llu %10llu %9llu %8.1f%%\n", r.name.c_str(),
                static_cast<unsigned long long>(r.keystrokes), static_cast<unsigned long long>(r.without),
                static_cast<unsigned long long>(r.chosen), static_cast<unsigned long long>(r.offered),
                savings(r.keystrokes, r.without));

  if (FILE* json = std::fopen(argv[2], "w")) {
    std::fprintf(json, "{\n  \"text\": \"%s\",\n  \"characters\": %llu,\n  \"sets\": [\n", argv[1],
                 static_cast<unsigned long long>(without));
    for (size_t k = 0; k < results.size(); ++k) {
      const Result& r = results[k];
      std::fprintf(json,
                   "    {\"name\": \"%s\", \"keystrokes\": %llu, \"chosen\": %llu, "
                   "\"savings_percent\": %.3f, \"arrived_whole\": %s}%s\n",
                   r.name.c_str(), static_cast<unsigned long long>(r.keystrokes),
                   static_cast<unsigned long long>(r.chosen), savings(r.keystrokes, without),
                   r.arrived_whole ? "true" : "false", k + 1 < results.size() ? "," : "");
    }
    std::fprintf(json, "  ],\n  \"history\": {\"typed_before\": %zu, \"measured\": %llu, \"runs\": [\n", half,
                 static_cast<unsigned long long>(history.front().without));
    for (size_t k = 0; k < history.size(); ++k) {
      const Result& r = history[k];
      std::fprintf(json,
                   "    {\"name\": \"%s\", \"keystrokes\": %llu, \"chosen\": %llu, \"offered\": %llu, "
                   "\"savings_percent\": %.3f, \"arrived_whole\": %s}%s\n",
                   r.name.c_str(), static_cast<unsigned long long>(r.keystrokes),
                   static_cast<unsigned long long>(r.chosen), static_cast<unsigned long long>(r.offered),
                   savings(r.keystrokes, r.without), r.arrived_whole ? "true" : "false",
                   k + 1 < history.size() ? "," : "");
    }
    std::fprintf(json, "  ]}\n}\n");
    std::fclose(json);
  } else {
    std::fprintf(stderr, "ksr_bench: cannot write %s\n", argv[2]);
    ok = false;
  }
  std::string last = "keystroke savings:";
  for (size_t k = 0; k < results.size(); ++k) {
    char part[64];
    std::snprintf(part, sizeof part, "%s %s %.1f%%", k ? "," : "", results[k].name.c_str(),
                  savings(results[k].keystrokes, without));
    last += part;
  }
  std::printf("%s\n", last.c_str());
  std::printf("keystroke savings with history: %s %.1f%%, predicted %.1f%%\n", history[0].name.c_str(),
              savings(history[0].keystrokes, history[0].without),
              savings(history[1].keystrokes, history[1].without));
  return ok ? 0 : 1;
}
