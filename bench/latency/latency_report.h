// Key-to-screen samples by kind, their percentiles, and their ratios to the
// editor's own echo measured in the same run.
#pragma once

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace wordlark::latency {

// The kinds, in report order; "echo" (a letter) is the baseline of the
// others; "echo_space" is a space's echo, the like of a passed key.
extern const char* const kKinds[7];

struct KindSamples {
  std::vector<double> ms;  // one a key that was seen on the screen
  int missed = 0;          // keys whose change never came
};

using SampleSet = std::map<std::string, KindSamples>;

// Lines "KIND MICROSECONDS" or "KIND miss"; unknown lines are skipped.
void read_samples(std::istream& in, SampleSet* set);

// Nearest rank: p in [0, 1]; 0 for no samples.
double percentile(std::vector<double> v, double p);

// The table, the passed key beside the echo of a space, then the closing line
//   latency to echo: first p50 R p99 R, further p50 R p99 R, end p99 R, choose p99 R
void print_report(std::ostream& out, const SampleSet& set);
// {name: "KIND/STAT", value, unit: "ms", baseline: "echo/STAT" | null, ratio}.
bool write_report_json(const std::string& path, const SampleSet& set);

}  // namespace wordlark::latency
