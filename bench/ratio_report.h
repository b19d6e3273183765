// Benchmark figures set against a baseline measured in the same run.
//
// A benchmark executable registers its benchmarks, then hands the list of
// (figure, baseline) pairs to run_with_ratios. The usual console output
// still appears; afterwards a table of time per op and ratio to the
// baseline is printed, and the same figures are written as JSON. Absolute
// times depend on the machine; the ratios are what is meant to be compared
// between runs and machines.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace wordlark::bench {

struct RatioPair {
  std::string figure;    // a benchmark name as registered
  std::string baseline;  // empty: the figure is reported without a ratio
};

struct Figure {
  std::string name;
  double value = 0;  // nanoseconds of real time per iteration
  std::string unit = "ns";
  std::string baseline;  // empty when there is none
  double ratio = 0;      // value / baseline value; 0 without a baseline
  double spread = 0;     // standard deviation over the repetitions; 0 when unknown
};

// Prints like the console reporter and keeps the real time per iteration of
// each benchmark. With repetitions, the median of the repetitions is kept
// (the reported median when only aggregates are reported).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override;
  // Nanoseconds per iteration by benchmark name; failed runs are absent.
  std::map<std::string, double> ns_per_op() const;
  // The standard deviation of the repetitions by benchmark name, where
  // there were several.
  std::map<std::string, double> spread_ns() const;

 private:
  std::map<std::string, std::vector<double>> samples_;
  std::map<std::string, double> medians_;
  std::map<std::string, double> stddevs_;
};

// The figures of the pairs, in their order. A pair whose figure did not run
// is left out; one whose baseline did not run gets no ratio.
std::vector<Figure> make_figures(const std::map<std::string, double>& ns_per_op,
                                 const std::vector<RatioPair>& pairs,
                                 const std::map<std::string, double>& spreads = {});

void print_table(std::ostream& out, const std::vector<Figure>& figures);

// An array of {name, value, unit, baseline, ratio, spread}; baseline and
// ratio are null without a baseline. False when the file cannot be written.
bool write_json(const std::string& path, const std::vector<Figure>& figures);

// Initialises Google Benchmark from argv, runs the registered benchmarks,
// prints the table and writes the JSON to $WORDLARK_BENCH_JSON or, when that
// is unset, to default_json_path. Returns the process exit code.
int run_with_ratios(int argc, char** argv, const std::vector<RatioPair>& pairs,
                    const std::string& default_json_path);

}  // namespace wordlark::bench
