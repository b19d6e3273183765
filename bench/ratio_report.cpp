/*
 * Runs the registered benchmarks, then sets their times against each other as a table and a JSON
 * file. The reporter gathers times in nanoseconds by benchmark name while the benchmarks run, so
 * its medians and spreads are asked for only afterwards. make_figures joins these to the pairs by
 * exact name, and both outputs are written from the one list it returns. An empty baseline in a
 * figure is what tells them that there is no ratio to show.
 */
#include "bench/ratio_report.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace wordlark::bench {
namespace {

double to_ns(double value, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond:
      return value;
    case benchmark::kMicrosecond:
      return value * 1e3;
    case benchmark::kMillisecond:
      return value * 1e6;
    case benchmark::kSecond:
      return value * 1e9;
  }
  return value;
}

// Picks the largest unit that keeps the number at 1 or more: 1500 becomes "1.50 us". Times under a
// microsecond stay in ns.
std::string human_time(double ns) {
  std::ostringstream s;
  s << std::fixed;
  if (ns < 1e3)
    s << std::setprecision(1) << ns << " ns";
  else if (ns < 1e6)
    s << std::setprecision(2) << ns / 1e3 << " us";
  else if (ns < 1e9)
    s << std::setprecision(2) << ns / 1e6 << " ms";
  else
    s << std::setprecision(3) << ns / 1e9 << " s";
  return s.str();
}

std::string json_string(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\u%04x", static_cast<unsigned char>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// JSON has no NaN or infinity.
std::string json_number(double v) {
  if (!std::isfinite(v)) return "null";
  std::ostringstream s;
  // Six significant digits, not decimals: 1234567 comes out as 1.23457e+06, which JSON accepts as
  // a number.
  s << std::setprecision(6) << v;
  return s.str();
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // A figure is named as registered: a fixed count of iterations is how
    // it is taken, not what it is.
    benchmark::BenchmarkName run_name = run.run_name;
    // With a fixed count the name ends in a part such as "/iterations:2000". Left in, it would not
    // match the name in the pairs, and make_figures would drop the figure.
    run_name.iterations.clear();
    const std::string name = run_name.str();
    const double ns = to_ns(run.GetAdjustedRealTime(), run.time_unit);
    // Single repetitions are collected as samples; of the aggregates only the median and the
    // standard deviation are kept, and only those that are times, since a percentage has no place
    // among nanoseconds.
    if (run.run_type == Run::RT_Iteration && run.iterations > 0)
      samples_[name].push_back(ns);
    else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" &&
             run.aggregate_unit == benchmark::kTime)
      medians_[name] = ns;
    else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "stddev" &&
             run.aggregate_unit == benchmark::kTime)
      stddevs_[name] = ns;
  }
}

// Starts from the reported medians and lets a median worked out from samples replace the one of
// the same name. Sorted samples 1, 2, 3, 10 give (2 + 3) / 2 = 2.5. An entry in samples_ is made
// only by adding a value to it, so n is at least 1 and n / 2 - 1 cannot wrap round.
std::map<std::string, double> RatioReporter::ns_per_op() const {
  std::map<std::string, double> result = medians_;
  for (const auto& [name, values] : samples_) {
    std::vector<double> v = values;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    result[name] = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  }
  return result;
}

std::map<std::string, double> RatioReporter::spread_ns() const {
  std::map<std::string, double> result = stddevs_;
  for (const auto& [name, values] : samples_) {
    // One sample has no spread, and the division by size - 1 below would be by zero. A reported
    // deviation of that name, if there is one, stays.
    if (values.size() < 2) continue;
    double mean = 0;
    for (double v : values) mean += v;
    mean /= static_cast<double>(values.size());
    double sq = 0;
    for (double v : values) sq += (v - mean) * (v - mean);
    // Divides by n - 1, as for a sample: 1, 2, 3 have mean 2 and squares adding up to 2, so the
    // result is 1.
    result[name] = std::sqrt(sq / static_cast<double>(values.size() - 1));
  }
  return result;
}

std::vector<Figure> make_figures(const std::map<std::string, double>& ns_per_op,
                                 const std::vector<RatioPair>& pairs,
                                 const std::map<std::string, double>& spreads) {
  std::vector<Figure> figures;
  for (const RatioPair& pair : pairs) {
    const auto it = ns_per_op.find(pair.figure);
    if (it == ns_per_op.end()) continue;
    Figure f;
    f.name = pair.figure;
    f.value = it->second;
    if (const auto s = spreads.find(pair.figure); s != spreads.end()) f.spread = s->second;
    if (!pair.baseline.empty()) {
      const auto base = ns_per_op.find(pair.baseline);
      // The baseline's name is set only along with a ratio, so a baseline that is absent or took
      // no time leaves the figure looking as if it had none. A figure of 2000 over a baseline of
      // 8000 gives 0.25, so below 1 is faster.
      if (base != ns_per_op.end() && base->second > 0) {
        f.baseline = pair.baseline;
        f.ratio = f.value / base->second;
      }
    }
    figures.push_back(f);
  }
  return figures;
}

void print_table(std::ostream& out, const std::vector<Figure>& figures) {
  // The least widths are the lengths of the headings "figure" and "baseline"; longer names widen
  // their column.
  size_t name_width = 6;
  size_t base_width = 8;
  for (const Figure& f : figures) {
    name_width = std::max(name_width, f.name.size());
    base_width = std::max(base_width, f.baseline.size());
  }
  out << '\n'
      << std::left << std::setw(static_cast<int>(name_width)) << "figure"
      << "  " << std::right << std::setw(12) << "time/op"
      << "  " << std::left << std::setw(static_cast<int>(base_width)) << "baseline"
      << "  " << std::right << std::setw(8) << "ratio" << '\n';
  // The last 6 is the three gaps of two spaces between the four columns.
  out << std::string(name_width + base_width + 12 + 8 + 6, '-') << '\n';
  for (const Figure& f : figures) {
    // Built apart so that setw pads the number and its "x" as one piece, and so that the number
    // format does not stick to out.
    std::ostringstream ratio;
    if (f.baseline.empty())
      ratio << "-";
    else
      ratio << std::fixed << std::setprecision(2) << f.ratio << "x";
    out << std::left << std::setw(static_cast<int>(name_width)) << f.name << "  " << std::right
        << std::setw(12) << human_time(f.value) << "  " << std::left
        << std::setw(static_cast<int>(base_width)) << (f.baseline.empty() ? "-" : f.baseline)
        << "  " << std::right << std::setw(8) << ratio.str() << '\n';
  }
}

bool write_json(const std::string& path, const std::vector<Figure>& figures) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // The error code keeps a failure here from throwing; a directory that is still not there shows
  // when the file is opened.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  std::ofstream out(path, std::ios::trunc);
  if (!out) return false;
  out << "[\n";
  for (size_t i = 0; i < figures.size(); ++i) {
    const Figure& f = figures[i];
    out << "  {\"name\": " << json_string(f.name) << ", \"value\": " << json_number(f.value)
        << ", \"unit\": " << json_string(f.unit)
        << ", \"baseline\": " << (f.baseline.empty() ? "null" : json_string(f.baseline))
        << ", \"ratio\": " << (f.baseline.empty() ? "null" : json_number(f.ratio))
        << ", \"spread\": " << json_number(f.spread) << "}"
        << (i + 1 < figures.size() ? "," : "") << '\n';
  }
  out << "]\n";
  // Closing flushes what is still buffered, so a write that fails only then is seen in the result.
  out.close();
  return static_cast<bool>(out);
}

int run_with_ratios(int argc, char** argv, const std::vector<RatioPair>& pairs,
                    const std::string& default_json_path) {
  // Takes the flags it knows out of argv, so what is left over is an unknown argument and ends the
  // run before anything is measured.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  // A reporter passed in is not configured from the flags; colour follows
  // the terminal instead.
  RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                               : benchmark::ConsoleReporter::OO_None);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const std::vector<Figure> figures =
      make_figures(reporter.ns_per_op(), pairs, reporter.spread_ns());
  print_table(std::cout, figures);

  const char* env = std::getenv("WORDLARK_BENCH_JSON");
  // A variable that is set but empty counts as unset.
  const std::string path = env && *env ? env : default_json_path;
  if (!write_json(path, figures)) {
    std::cerr << "cannot write " << path << '\n';
    return 1;
  }
  std::cout << "\nfigures written to " << path << '\n';
  return 0;
}

}  // namespace wordlark::bench
