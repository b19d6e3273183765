// wordlark-latency: the time from a key press to the first change of the
// screen it causes, measured from outside the programs on an X server
// (XTest for the key, XDamage for the change).
//
//   wordlark-latency measure echo|wordlark TARGET_WINDOW WORDLIST COUNT SEED SAMPLES
//   wordlark-latency report JSON SAMPLES
//
// "echo": letters into the target with nothing else running. "wordlark":
// with Wordlark on, cycles of a separator it passes on, the first letter of
// a word (until the popups paint), further letters (their repaint), and the
// end of the word by a space or by Ctrl+2 (until the word paints in the
// target). Samples are appended to SAMPLES, one key a line; "report" prints
// their percentiles and ratios to the echo and writes them as JSON.
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/latency/damage_watch.h"
#include "bench/latency/latency_report.h"

using namespace wordlark::latency;

namespace {

constexpr int64_t kGiveUpUs = 2000000;  // a change later than this is a miss
constexpr int64_t kQuietUs = 40000;     // the screen has settled after this long unchanged
constexpr int64_t kSettleLimitUs = 3000000;

// Three-letter beginnings of many words of the list, so that every typed
// beginning has a page of candidates and Ctrl+2 has a row to choose.
std::vector<std::string> beginnings(const char* path) {
  std::ifstream in(path);
  std::map<std::string, int> count;
  std::string w;
  while (std::getline(in, w)) {
    bool plain = w.size() >= 3;
    for (char c : w) plain = plain && c >= 'a' && c <= 'z';
    if (plain) ++count[w.substr(0, 3)];
  }
  std::vector<std::string> out;
  for (const auto& [b, n] : count)
    if (n >= 12) out.push_back(b);
  return out;
}

class Run {
 public:
  // pause_us: how long the screen stays unchanged before each measured key,
  // a typist's pace rather than the quickest the screen allows.
  Run(DamageWatch& watch, std::ostream& samples, int64_t pause_us)
      : watch_(watch), samples_(samples), pause_us_(pause_us) {}

  // Presses the key, takes the time to the first change of `want`, then
  // releases it and lets the screen settle. A change of the target that
  // lies wholly under a popup shown before the key is its uncovering as the
  // popup goes, not the key's own effect.
  void measure(const char* kind, KeySym sym, Source want) {
    const std::vector<Box> covered =
        want == Source::target ? watch_.visible_popups() : std::vector<Box>{};
    if (pause_us_ > kQuietUs && !watch_.settle(pause_us_, kSettleLimitUs + pause_us_))
      std::fprintf(stderr, "wordlark-latency: the screen did not settle (a blinking caret?)\n");
    const int64_t t0 = now_us();
    watch_.key(sym, true);
    int64_t seen = -1;
    ScreenChange d;
    while (seen < 0 && watch_.next(t0 + kGiveUpUs, &d)) {
      if (d.source != want) continue;
      bool uncovered = false;
      for (const Box& b : covered) uncovered = uncovered || b.contains(d.area);
      if (!uncovered) seen = d.at_us - t0;
    }
    watch_.key(sym, false);
    if (seen < 0)
      samples_ << kind << " miss\n";
    else
      samples_ << kind << " " << seen << "\n";
    settle();
  }

  void tap(KeySym sym) {
    watch_.key(sym, true);
    watch_.key(sym, false);
    settle();
  }

  void settle() {
    if (!watch_.settle(kQuietUs, kSettleLimitUs))
      std::fprintf(stderr, "wordlark-latency: the screen did not settle (a blinking caret?)\n");
  }

 private:
  DamageWatch& watch_;
  std::ostream& samples_;
  int64_t pause_us_;
};

KeySym letter(char c) { return XK_a + (c - 'a'); }

void run_echo(Run& run, const std::vector<std::string>& words, int count, std::mt19937& rng) {
  std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
  for (int n = 0, cycle = 0; n < count; ++cycle) {
    for (char c : words[pick(rng)])
      if (n++ < count) run.measure("echo", letter(c), Source::target);
    run.measure("echo_space", XK_space, Source::target);
    if (cycle % 8 == 7) run.tap(XK_Return);
  }
}

void run_wordlark(Run& run, DamageWatch& watch, const std::vector<std::string>& words, int count,
                  std::mt19937& rng) {
  std::uniform_int_distribution<size_t> pick(0, words.size() - 1);
  for (int cycle = 0; cycle < 2 * count; ++cycle) {
    const std::string& w = words[pick(rng)];
    run.measure("passed", XK_space, Source::target);
    run.measure("first", letter(w[0]), Source::popup);
    run.measure("further", letter(w[1]), Source::popup);
    run.measure("further", letter(w[2]), Source::popup);
    if (cycle % 2 == 0) {
      run.measure("end", XK_space, Source::target);
    } else {
      watch.key(XK_Control_L, true);
      run.measure("choose", XK_2, Source::target);
      watch.key(XK_Control_L, false);
      run.settle();
    }
    if (cycle % 8 == 7) run.tap(XK_Return);
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: wordlark-latency measure echo|wordlark TARGET_WINDOW WORDLIST COUNT SEED "
               "SAMPLES\n       wordlark-latency report JSON SAMPLES\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string verb = argc > 1 ? argv[1] : "";
  if (verb == "report" && argc == 4) {
    std::ifstream in(argv[3]);
    if (!in) return usage();
    SampleSet set;
    read_samples(in, &set);
    if (!write_report_json(argv[2], set)) {
      std::fprintf(stderr, "wordlark-latency: cannot write %s\n", argv[2]);
      return 1;
    }
    std::cout << "figures written to " << argv[2] << "\n";
    print_report(std::cout, set);  // its closing line last
    return 0;
  }
  if (verb != "measure" || argc != 8) return usage();
  const std::string plan = argv[2];
  const Window target = static_cast<Window>(std::strtoul(argv[3], nullptr, 0));
  const std::vector<std::string> words = beginnings(argv[4]);
  const int count = std::atoi(argv[5]);
  std::mt19937 rng(static_cast<unsigned>(std::strtoul(argv[6], nullptr, 0)));
  std::ofstream samples(argv[7], std::ios::app);
  if ((plan != "echo" && plan != "wordlark") || !target || words.empty() || count <= 0 || !samples)
    return usage();
  DamageWatch watch;
  if (!watch.open()) {
    std::fprintf(stderr, "wordlark-latency: no X display with XTest and XDamage\n");
    return 1;
  }
  watch.set_target(target);
  // WORDLARK_LATENCY_PAUSE_MS: a pause before each measured key.
  const char* pause = std::getenv("WORDLARK_LATENCY_PAUSE_MS");
  Run run(watch, samples, pause ? 1000 * std::atoll(pause) : 0);
  run.settle();
  // The first keys into a fresh program take paths that later ones do not.
  for (int i = 0; i < 10; ++i) {
    run.tap(XK_x);
    run.tap(XK_BackSpace);
  }
  if (plan == "echo")
    run_echo(run, words, count, rng);
  else
    run_wordlark(run, watch, words, count, rng);
  return 0;
}
