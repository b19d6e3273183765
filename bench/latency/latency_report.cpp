/*
 * Collects key latencies from text into samples by kind, then gives them out as a table or as
 * JSON. Values are turned from microseconds into milliseconds once, on reading, and stay so
 * afterwards. Both outputs walk the fixed list of kinds, not the map, so a kind without samples
 * still gets its rows and a kind outside the list is left out. Percentiles are worked out from the
 * raw samples at each use.
 */
#include "bench/latency/latency_report.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

namespace wordlark::latency {

const char* const kKinds[7] = {"echo", "echo_space", "passed", "first", "further", "end", "choose"};

namespace {

struct Stat {
  const char* name;
  double p;
};
constexpr Stat kStats[] = {{"p50", 0.5}, {"p99", 0.99}, {"max", 1.0}};

// Gives 0 for an absent kind and, through percentile, for one that has only misses.
double stat_of(const SampleSet& set, const std::string& kind, double p) {
  auto it = set.find(kind);
  return it == set.end() ? 0 : percentile(it->second.ms, p);
}

// Like is set against like: a p99 is divided by the baseline's p99. A baseline without samples
// counts as 0, and the ratio is then 0 instead of a division by zero.
double ratio(const SampleSet& set, const std::string& kind, double p,
             const std::string& baseline = "echo") {
  const double base = stat_of(set, baseline, p);
  return base > 0 ? stat_of(set, kind, p) / base : 0;
}

std::string fixed2(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

}  // namespace

void read_samples(std::istream& in, SampleSet* set) {
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, value;
    if (!(words >> kind >> value)) continue;
    if (value == "miss") {
      ++(*set)[kind].missed;
      continue;
    }
    char* end = nullptr;
    // end reaches the terminator only when the whole word is a number, so "12x" is skipped; "nan"
    // parses but fails us >= 0. A value of 1500 is kept as 1.5.
    const double us = std::strtod(value.c_str(), &end);
    if (end && *end == '\0' && us >= 0) (*set)[kind].ms.push_back(us / 1000.0);
  }
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Adding 0.5 before the cut rounds to the nearest index: ten samples at p 0.5 give 4.5 + 0.5, so
  // index 5, the upper of the middle two.
  const size_t rank = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(v.size() - 1, rank)];
}

void print_report(std::ostream& out, const SampleSet& set) {
  char line[160];
  std::snprintf(line, sizeof line, "%-10s %6s %6s %9s %9s %9s %11s %11s\n", "kind", "keys",
                "missed", "p50 ms", "p99 ms", "max ms", "p50/echo", "p99/echo");
  out << line;
  for (const char* kind : kKinds) {
    auto it = set.find(kind);
    // Stands in for an absent kind, and must outlive k, which refers to it.
    const KindSamples none;
    const KindSamples& k = it == set.end() ? none : it->second;
    const bool base = std::string(kind) == "echo";
    std::snprintf(line, sizeof line, "%-10s %6zu %6d %9.2f %9.2f %9.2f %11s %11s\n", kind,
                  k.ms.size(), k.missed, percentile(k.ms, 0.5), percentile(k.ms, 0.99),
                  percentile(k.ms, 1.0), base ? "-" : (fixed2(ratio(set, kind, 0.5)) + "x").c_str(),
                  base ? "-" : (fixed2(ratio(set, kind, 0.99)) + "x").c_str());
    out << line;
  }
  // A passed key is a space: beside the echo of a space too, since a
  // letter's echo paints more.
  out << "passed to the echo of a space: p50 " << fixed2(ratio(set, "passed", 0.5, "echo_space"))
      << " p99 " << fixed2(ratio(set, "passed", 0.99, "echo_space")) << "\n";
  out << "latency to echo: first p50 " << fixed2(ratio(set, "first", 0.5)) << " p99 "
      << fixed2(ratio(set, "first", 0.99)) << ", further p50 " << fixed2(ratio(set, "further", 0.5))
      << " p99 " << fixed2(ratio(set, "further", 0.99)) << ", end p99 "
      << fixed2(ratio(set, "end", 0.99)) << ", choose p99 " << fixed2(ratio(set, "choose", 0.99))
      << "\n";
}

bool write_report_json(const std::string& path, const SampleSet& set) {
  std::ofstream out(path);
  if (!out) return false;
  out << "[\n";
  bool first = true;
  for (const char* kind : kKinds) {
    for (const Stat& s : kStats) {
      const bool base = std::string(kind) == "echo";
      char row[256];
      std::snprintf(row, sizeof row,
                    "  {\"name\": \"%s/%s\", \"value\": %.4f, \"unit\": \"ms\", \"baseline\": %s, "
                    "\"ratio\": %s}",
                    kind, s.name, stat_of(set, kind, s.p),
                    base ? "null" : ("\"echo/" + std::string(s.name) + "\"").c_str(),
                    base ? "null" : std::to_string(ratio(set, kind, s.p)).c_str());
      // The comma goes before each row but the first, so none trails the last one, which JSON
      // forbids.
      out << (first ? "" : ",\n") << row;
      first = false;
    }
  }
  out << "\n]\n";
  return static_cast<bool>(out);
}

}  // namespace wordlark::latency
