// The latency report: samples in, percentiles and ratios to the echo out,
// with the closing line in its fixed form.
#include "bench/latency/latency_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace wordlark::latency {
namespace {

std::string last_line(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  return t.substr(t.rfind('\n') + 1);
}

TEST(LatencyReport, RatiosToTheEchoOfTheSameRunCloseTheReport) {
  // Echo 1..100 ms (p50 51, p99 99); the others as multiples of it, the
  // word end with one outlier that moves its maximum only; lines
  // that are no sample, and misses, are kept apart from the times.
  std::ostringstream in;
  for (int i = 1; i <= 100; ++i) {
    in << "echo " << i * 1000 << "\n";
    in << "first " << i * 2000 << "\n";
    in << "further " << i * 1500 << "\n";
    in << "end " << i * 1000 + (i == 100 ? 99000 : 0) << "\n";
    in << "choose " << i * 3000 << "\n";
    in << "echo_space " << i * 500 << "\n";
    in << "passed " << i * 750 << "\n";
  }
  in << "choose miss\nnot a sample line\nfirst -5\n";
  std::istringstream text(in.str());
  SampleSet set;
  read_samples(text, &set);
  EXPECT_EQ(100u, set["first"].ms.size()) << "a negative time is no sample";
  EXPECT_EQ(1, set["choose"].missed);
  EXPECT_DOUBLE_EQ(51.0, percentile(set["echo"].ms, 0.5));
  EXPECT_DOUBLE_EQ(99.0, percentile(set["echo"].ms, 0.99));
  EXPECT_DOUBLE_EQ(100.0, percentile(set["echo"].ms, 1.0));

  std::ostringstream out;
  print_report(out, set);
  EXPECT_EQ("latency to echo: first p50 2.00 p99 2.00, further p50 1.50 p99 1.50, end p99 1.00, "
            "choose p99 3.00",
            last_line(out.str()));
  EXPECT_NE(std::string::npos, out.str().find("passed to the echo of a space: p50 1.50 p99 1.50\n"))
      << out.str();
}

TEST(LatencyReport, AKindWithoutSamplesHasNoRatios) {
  std::istringstream text("echo 1000\nfirst 2000\n");
  SampleSet set;
  read_samples(text, &set);
  std::ostringstream out;
  print_report(out, set);
  EXPECT_NE(std::string::npos, out.str().find("passed          0      0")) << out.str();
  EXPECT_NE(std::string::npos, out.str().find("passed to the echo of a space: p50 0.00 p99 0.00"));
}

TEST(LatencyReport, NoEchoMeansNoRatios) {
  std::istringstream text("first 2000\nfurther 1000\n");
  SampleSet set;
  read_samples(text, &set);
  std::ostringstream out;
  print_report(out, set);
  EXPECT_EQ("latency to echo: first p50 0.00 p99 0.00, further p50 0.00 p99 0.00, end p99 0.00, "
            "choose p99 0.00",
            last_line(out.str()));
}

}  // namespace
}  // namespace wordlark::latency
