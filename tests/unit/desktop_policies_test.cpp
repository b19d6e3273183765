// The policies the Win32 desktop keeps over its raw questions, on a clock
// the tests move: whether the application answers, which handles are the
// application's windows, and the foreground program's name.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/window_classes.h"
#include "keyhook/answer_watch.h"
#include "keyhook/owned_windows.h"
#include "keyhook/program_names.h"

namespace wordlark {
namespace {

// ---- whether the application answers ----

struct AnswerStep {
  // The enum has no name of its own; its values are reached through the struct, as S::ask. An
  // unanswered step uses only the time.
  enum { unanswered, ask } op;
  uint32_t now;
  // Read only if the probe runs. Steps that expect no probe set it to the opposite of the expected
  // answer, so a stray probe would also give a wrong answer.
  bool probe_answers = true;  // what a probe at this step finds
  bool answers = true;        // ask: what answers() says
  bool probed = false;        // ask: whether it probed
};

// The steps with plain numbers hold for an interval of exactly 500 ms: silent at 1000, a probe at
// 1500, none at 1999, the next at 2000. A change of kProbeIntervalMs means changing those too.
TEST(AnswerWatch, ProbesASilentApplicationOnlyAfterTheInterval) {
  using S = AnswerStep;
  // 256 ms before the clock returns to 0. With an interval of 500 ms the last step falls at 244, a
  // smaller number than the start, so only an unsigned difference finds the interval over.
  const uint32_t wrap = 0xFFFFFF00u;
  struct Case {
    const char* name;
    std::vector<AnswerStep> steps;
  } cases[] = {
      {"answering: never probed", {{S::ask, 0, false, true, false}, {S::ask, 9999, false, true, false}}},
      {"silent until the interval, then answers again",
       {{S::unanswered, 1000},
        {S::ask, 1000, true, false, false},
        {S::ask, 1000 + kProbeIntervalMs - 1, true, false, false},
        {S::ask, 1000 + kProbeIntervalMs, true, true, true},
        {S::ask, 1000 + kProbeIntervalMs + 1, false, true, false}}},
      {"an unanswered probe waits a whole interval again",
       {{S::unanswered, 1000},
        {S::ask, 1500, false, false, true},
        {S::ask, 1999, true, false, false},
        {S::ask, 2000, true, true, true}}},
      {"a later time-out starts the interval again",
       {{S::unanswered, 1000}, {S::unanswered, 1400}, {S::ask, 1500, true, false, false},
        {S::ask, 1900, true, true, true}}},
      {"the clock wraps",
       {{S::unanswered, wrap},
        {S::ask, wrap + kProbeIntervalMs - 1, true, false, false},
        {S::ask, wrap + kProbeIntervalMs, true, true, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One watch for all steps of a case: each step depends on the silence and the probe times left
    // by those before it.
    AnswerWatch watch;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const AnswerStep& s = c.steps[i];
      if (s.op == S::unanswered) {
        watch.unanswered(s.now);
        EXPECT_TRUE(watch.silent());
        continue;
      }
      // Set only from inside the callback, so it tells whether this very step probed.
      bool probed = false;
      EXPECT_EQ(s.answers, watch.answers(s.now, [&] {
        probed = true;
        return s.probe_answers;
      }));
      EXPECT_EQ(s.probed, probed);
      // The state must agree with the answer just given, whether that came from a probe or from
      // what was already known.
      EXPECT_EQ(!s.answers, watch.silent());
    }
  }
}

// ---- the application's windows ----

HookData application_windows() {
  // Each role gets a handle of its own. The tips run from 0x40, so tip 8 is 0x48; the tests use
  // 0x99 as a handle of no role, which holds while there are at most 0x59 tips.
  HookData d{};
  d.main_window = 0x10;
  d.comp_popup = 0x20;
  d.cand_popup = 0x30;
  for (int i = 0; i < kTipCount; ++i) d.tip_popup[i] = 0x40u + static_cast<uint32_t>(i);
  return d;
}

TEST(OwnedWindows, EachRoleWantsItsOwnClass) {
  const HookData d = application_windows();
  struct Case {
    uint32_t hwnd;
    std::string want;  // empty: no role
  } cases[] = {
      {0x10, kMainWindowClass},
      {0x20, kCompPopupClass},
      {0x30, kCandPopupClass},
      {0x40, std::string(kTipPopupClassStem) + "0"},
      {0x48, std::string(kTipPopupClassStem) + "8"},
      {0x99, ""},
      {0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hwnd);
    // Starts as "x" so that a role reported without its class written fails the comparison below.
    // Without a role the contents are not looked at.
    char want[40] = "x";
    EXPECT_EQ(!c.want.empty(), role_class(d, c.hwnd, want, sizeof want));
    if (!c.want.empty()) {
      EXPECT_EQ(c.want, want);
    }
  }
}

// The system's side: the class each window has now, and how often it was asked.
struct FakeWindows {
  std::map<uint32_t, std::string> classes;
  int asks = 0;
  // The ask is counted before the lookup, so a window that is unknown or of another class counts
  // as well.
  bool has_class(uint32_t hwnd, const char* want) {
    ++asks;
    const auto it = classes.find(hwnd);
    return it != classes.end() && it->second == want;
  }
};

struct OwnedStep {
  uint32_t hwnd;
  uint32_t now;
  std::string class_now;  // the window's class from this step on; empty: as before
  bool ours;
  bool asked;
};

// Only a yes is held: after the stale handle is refused, the step 1 ms later asks again. The fixed
// times need a hold longer than 500 ms, since the step at 1500 must still rest on the check at
// 1000.
TEST(OwnedWindows, ACheckHoldsUntilItExpires) {
  const HookData d = application_windows();
  const std::string main = kMainWindowClass, comp = kCompPopupClass;
  // 16 ms before the clock returns to 0: the second step falls at 0x30, yet only 64 ms have gone
  // by and the check must still hold.
  const uint32_t wrap = 0xFFFFFFF0u;
  struct Case {
    const char* name;
    std::vector<OwnedStep> steps;
  } cases[] = {
      {"held for a while, then asked again",
       {{0x10, 1000, main, true, true},
        {0x10, 1000 + kCheckHoldsMs - 1, "", true, false},
        {0x10, 1000 + kCheckHoldsMs, "", true, true}}},
      {"a stale handle: another program's window after its hold expires",
       {{0x20, 1000, comp, true, true},
        {0x20, 1500, "notepad_class", true, false},
        {0x20, 1000 + kCheckHoldsMs, "", false, true},
        {0x20, 1000 + kCheckHoldsMs + 1, "", false, true}}},
      {"a window of the wrong class is asked again each time",
       {{0x30, 1000, "other", false, true}, {0x30, 1001, "", false, true}}},
      {"a handle of no role, or none, is never asked",
       {{0x99, 1000, main, false, false}, {0, 1000, "", false, false}}},
      {"each window has its own hold",
       {{0x10, 1000, main, true, true}, {0x20, 1001, comp, true, true}, {0x10, 1002, "", true, false},
        {0x20, 1003, "", true, false}}},
      {"the clock wraps", {{0x10, wrap, main, true, true}, {0x10, wrap + 0x40, "", true, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedWindows owned;
    FakeWindows windows;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const OwnedStep& s = c.steps[i];
      // The class changes before the question, so a step can show an old answer still held
      // although the window is already another's.
      if (!s.class_now.empty()) windows.classes[s.hwnd] = s.class_now;
      const int asks = windows.asks;
      EXPECT_EQ(s.ours, owned.ours(d, s.hwnd, s.now, [&](uint32_t h, const char* want) {
        return windows.has_class(h, want);
      }));
      EXPECT_EQ(s.asked, windows.asks > asks);
    }
  }
}

// All the application's windows at once fit: none pushes another out.
TEST(OwnedWindows, EveryRoleIsHeldAtOnce) {
  const HookData d = application_windows();
  std::vector<uint32_t> all = {d.main_window, d.comp_popup, d.cand_popup};
  for (uint32_t tip : d.tip_popup) all.push_back(tip);
  FakeWindows windows;
  for (uint32_t h : all) {
    char want[40];
    // The expected class comes from role_class itself, as this test is about room for the checks
    // and not about the names.
    ASSERT_TRUE(role_class(d, h, want, sizeof want));
    windows.classes[h] = want;
  }
  OwnedWindows owned;
  const auto ask = [&](uint32_t h, const char* want) { return windows.has_class(h, want); };
  for (uint32_t h : all) EXPECT_TRUE(owned.ours(d, h, 100, ask));
  const int asks = windows.asks;
  // Still within the hold. With fewer places than windows, an earlier check would have been
  // dropped in the first round and the system asked again here.
  for (uint32_t h : all) EXPECT_TRUE(owned.ours(d, h, 200, ask));
  EXPECT_EQ(asks, windows.asks);
}

// ---- the foreground program's name ----

struct NameStep {
  uint32_t window, pid;
  std::string system_says;  // the name the system gives now; empty: cannot be found
  // Room in the caller's buffer, terminator included; 0 means none at all.
  int size;
  std::string gives;        // what name_of gives; empty: false
  bool asked;
};

// The 22 characters of the notepad path do not fit a room of 10, so that call fails, yet the next
// with 64 gets the name without asking.
TEST(ProgramNames, AskedAgainOnlyWhenTheWindowOrProcessChanges) {
  const std::string notepad = "C:\\Windows\\notepad.exe", word = "C:\\Office\\winword.exe";
  // One less than kNameMax leaves place for the terminator; one character more does not. Both
  // cases offer a room of 300, which must stay at least kNameMax so that the limit, not the
  // caller's room, decides.
  const std::string longest(ProgramNames::kNameMax - 1, 'a');
  const std::string too_long(ProgramNames::kNameMax, 'a');
  struct Case {
    const char* name;
    std::vector<NameStep> steps;
  } cases[] = {
      {"kept for the same window and process",
       {{1, 7, notepad, 64, notepad, true}, {1, 7, word, 64, notepad, false}}},
      {"another window of the same process",
       {{1, 7, notepad, 64, notepad, true}, {2, 7, word, 64, word, true}}},
      {"the same window number in another process",
       {{1, 7, notepad, 64, notepad, true}, {1, 8, word, 64, word, true}}},
      {"a name not found is asked again",
       {{1, 7, "", 64, "", true}, {1, 7, notepad, 64, notepad, true}, {1, 7, "", 64, notepad, false}}},
      {"a failure after a change forgets the name kept",
       {{1, 7, notepad, 64, notepad, true}, {2, 7, "", 64, "", true}, {1, 7, word, 64, word, true}}},
      {"too long for the caller, but kept",
       {{1, 7, notepad, 10, "", true}, {1, 7, "", 64, notepad, false}}},
      {"the longest name the system gives", {{1, 7, longest, 300, longest, true}}},
      {"a name past the longest is refused", {{1, 7, too_long, 300, "", true}}},
      {"no window, no process, no room: never asked",
       {{0, 7, notepad, 64, "", false}, {1, 0, notepad, 64, "", false}, {1, 7, notepad, 0, "", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramNames names;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const NameStep& s = c.steps[i];
      int asks = 0;
      // Returns the full length even when less was written, which is how a cut name can be told; 0
      // means not found. No terminator is written, so name_of has to add it.
      const auto ask = [&](uint32_t pid, char* found, uint32_t size) -> uint32_t {
        ++asks;
        EXPECT_EQ(s.pid, pid);
        // As the system does, the name is written only as far as it fits.
        const uint32_t n = static_cast<uint32_t>(s.system_says.size());
        std::memcpy(found, s.system_says.data(), n < size ? n : size);
        return n;
      };
      // At least one element, so that data() points at something even for size 0. The 'x' filling
      // shows whether name_of ends the string itself, also when it returns false.
      std::vector<char> out(s.size > 0 ? s.size : 1, 'x');
      EXPECT_EQ(!s.gives.empty(), names.name_of(s.window, s.pid, out.data(), s.size, ask));
      EXPECT_EQ(s.asked, asks == 1);
      // With no room nothing may be written, not even a terminator, so there is no string to read.
      if (s.size > 0) {
        EXPECT_EQ(s.gives, std::string(out.data()));
      }
    }
  }
}

}  // namespace
}  // namespace wordlark
