// Whether the application answers: once a message to it goes unanswered,
// nothing more is sent until it answers a probe, and a probe goes no more
// often than kProbeIntervalMs. The desktop gives the clock and the probe.
#pragma once

#include <atomic>
#include <cstdint>

namespace wordlark {

constexpr uint32_t kAnswerTimeoutMs = 300;  // a handler that takes longer is not answering
constexpr uint32_t kProbeIntervalMs = 500;  // how often a silent application is asked again

class AnswerWatch {
 public:
  // Nothing is sent while it is silent.
  bool silent() const { return silent_.load(); }

  // A message went unanswered at `now` and its window is still there (hung
  // or stopped): typing everywhere must not wait on it.
  void unanswered(uint32_t now) {
    silent_.store(true);
    last_probe_.store(now);
  }

  // True unless silent. A silent application is probed once the interval
  // since the last probe has passed (probe(): true when it answered), and
  // answers again from the probe it answers.
  template <typename Probe>
  bool answers(uint32_t now, Probe&& probe) {
    if (!silent_.load()) return true;
    if (now - last_probe_.load() < kProbeIntervalMs) return false;
    last_probe_.store(now);
    if (!probe()) return false;
    silent_.store(false);
    return true;
  }

 private:
  std::atomic<bool> silent_{false};
  std::atomic<uint32_t> last_probe_{0};
};

}  // namespace wordlark
