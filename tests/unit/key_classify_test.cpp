/*
 * Checks what a keystroke means, in two parts. The first sends single keystrokes through
 * decode_key and classify_key, together with the modifiers held, the fkeys setting and whether
 * there is a composition and a candidate list, and compares the command that comes out. The second
 * plays whole sequences to the three tap watchers. There one TapState is carried from step to
 * step, because a tap is only known at the release and depends on what was pressed in between.
 */
#include "keyhook/key_classify.h"
#include "keyhook/key_state.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>


namespace wordlark {
namespace {

// lParam of a first press, an auto-repeated press and a release.
constexpr uint32_t kPress = 0x00000001;
// Bit 30 says the key was already down and bit 31 that it is going up, so a repeat has only the
// first of them and a release has both.
constexpr uint32_t kRepeat = 0x40000001;
constexpr uint32_t kRelease = 0xC0000001;

// Modifiers held, as a set of bits.
constexpr uint8_t kNone = 0, kCtrl = 1, kShift = 2, kAlt = 4;

// The state the system reports: the generic and the left-hand key of each
// held modifier down.
void fill_state(uint8_t state[256], uint8_t held) {
  // Cleared first because callers reuse the buffer: a modifier from the step before must not stay
  // down.
  std::memset(state, 0, 256);
  if (held & kCtrl) state[vk::kControl] = state[vk::kLControl] = 0x80;
  if (held & kShift) state[vk::kShift] = state[vk::kLShift] = 0x80;
  if (held & kAlt) state[vk::kMenu] = state[vk::kLMenu] = 0x80;
}

// ---- classify_key ----

constexpr KeyCommand kNothing{};

// kIdle has neither a composition nor candidates, kTyping only a composition, kListed both.
// kStaleList has candidates left but no composition, which tells apart keys that check one of the
// two from keys that check both.
enum Typing { kIdle, kTyping, kListed, kStaleList };  // composition / candidates

struct ClassifyCase {
  const char* name;
  uint32_t key;
  uint32_t lparam;
  uint8_t held;
  int32_t fkeys;
  Typing typing;
  KeyCommand expected;
};

KeyCommand classify(const ClassifyCase& c) {
  uint8_t state[256];
  fill_state(state, c.held);
  // Both flags mean empty, not present: kListed gives false and false, kStaleList gives true and
  // false.
  const ClassifyInput in{state, c.fkeys, c.typing == kIdle || c.typing == kStaleList,
                         c.typing == kIdle || c.typing == kTyping};
  return classify_key(decode_key(c.key, c.lparam), in);
}

void run_classify(const std::vector<ClassifyCase>& cases) {
  for (const ClassifyCase& c : cases) EXPECT_EQ(c.expected, classify(c)) << c.name;
}

// Each row would give a command as a press, so the release bit alone must turn it into nothing.
TEST(ClassifyKey, ReleasesAreNeverActions) {
  run_classify({
      {"Ctrl+5 up", 0x35, kRelease, kCtrl, 0, kListed, kNothing},
      {"F5 up", vk::kF1 + 4, kRelease, kNone, 1, kListed, kNothing},
      {"Ctrl+0 up", 0x30, kRelease, kCtrl, 0, kListed, kNothing},
      {"Ctrl+I up", 0x49, kRelease, kCtrl, 0, kListed, kNothing},
      {"Ctrl+J up", 0x4A, kRelease, kCtrl, 0, kListed, kNothing},
      {"Tab up", vk::kTab, kRelease, kNone, 0, kListed, kNothing},
      {"Enter up", vk::kReturn, kRelease, kNone, 0, kListed, kNothing},
      {"Backspace up", vk::kBack, kRelease, kNone, 0, kListed, kNothing},
  });
}

TEST(ClassifyKey, ChooseKeysFollowTheSetting) {
  run_classify({
      {"Ctrl+1", 0x31, kPress, kCtrl, 0, kListed, KeyCommand::choose(0)},
      {"Ctrl+5", 0x35, kPress, kCtrl, 0, kListed, KeyCommand::choose(4)},
      {"Ctrl+9", 0x39, kPress, kCtrl, 0, kListed, KeyCommand::choose(8)},
      {"Ctrl+5 repeated", 0x35, kRepeat, kCtrl, 0, kListed, KeyCommand::choose(4)},
      {"Ctrl+5 while idle", 0x35, kPress, kCtrl, 0, kIdle, KeyCommand::choose(4)},
      {"Ctrl+5 with fkeys", 0x35, kPress, kCtrl, 1, kListed, kNothing},
      {"5 alone", 0x35, kPress, kNone, 0, kListed, kNothing},
      {"F1 with fkeys", vk::kF1, kPress, kNone, 1, kListed, KeyCommand::choose(0)},
      {"F5 with fkeys", vk::kF1 + 4, kPress, kNone, 1, kListed, KeyCommand::choose(4)},
      {"F9 with fkeys", vk::kF9, kPress, kNone, 1, kListed, KeyCommand::choose(8)},
      {"F5 with fkeys=2", vk::kF1 + 4, kPress, kNone, 2, kListed, KeyCommand::choose(4)},
      {"F5 while idle", vk::kF1 + 4, kPress, kNone, 1, kIdle, KeyCommand::choose(4)},
      {"F5 without fkeys", vk::kF1 + 4, kPress, kNone, 0, kListed, kNothing},
      {"F10 with fkeys", vk::kF10, kPress, kNone, 1, kListed, kNothing},
      {"Ctrl+F5 with fkeys", vk::kF1 + 4, kPress, kCtrl, 1, kListed, kNothing},
      {"Shift+F5 with fkeys", vk::kF1 + 4, kPress, kShift, 1, kListed, kNothing},
      {"Ctrl+0 fkeys 0", 0x30, kPress, kCtrl, 0, kIdle, Command::import_paragraph},
      {"Ctrl+0 fkeys 1", 0x30, kPress, kCtrl, 1, kIdle, Command::import_paragraph},
      {"Ctrl+I idle", 0x49, kPress, kCtrl, 0, kIdle, Command::import_words},
      {"Ctrl+I fkeys 1", 0x49, kPress, kCtrl, 1, kListed, Command::import_words},
  });
}

TEST(ClassifyKey, ListKeysNeedACompositionAndCandidates) {
  struct Key {
    const char* name;
    uint32_t key;
    uint8_t held;
    KeyCommand action;
  } keys[] = {
      {"Ctrl+J", 0x4A, kCtrl, Command::page_prev},  {"Ctrl+K", 0x4B, kCtrl, Command::page_next},
      {"Ctrl+N", 0x4E, kCtrl, Command::cand_prev},  {"Ctrl+M", 0x4D, kCtrl, Command::cand_next},
      {"Ctrl+D", 0x44, kCtrl, Command::delete_cand},  {"Page Up", vk::kPrior, kNone, Command::page_prev},
      {"Page Down", vk::kNext, kNone, Command::page_next}, {"Up", vk::kUp, kNone, Command::cand_prev},
      {"Down", vk::kDown, kNone, Command::cand_next}, {"Tab", vk::kTab, kNone, Command::complete},
  };
  // Each key works under both settings, then fails once for missing candidates, once for a missing
  // composition and once for both.
  for (const Key& k : keys) {
    run_classify({
        {k.name, k.key, kPress, k.held, 0, kListed, k.action},
        {k.name, k.key, kPress, k.held, 1, kListed, k.action},
        {k.name, k.key, kPress, k.held, 0, kTyping, kNothing},
        {k.name, k.key, kPress, k.held, 0, kStaleList, kNothing},
        {k.name, k.key, kPress, k.held, 0, kIdle, kNothing},
    });
  }
}

// The candidates make no difference here. A stale list without a composition must not turn Enter
// into a commit.
TEST(ClassifyKey, EnterAndBackspaceNeedOnlyAComposition) {
  run_classify({
      {"Enter typing", vk::kReturn, kPress, kNone, 0, kTyping, Command::commit},
      {"Enter listed", vk::kReturn, kPress, kNone, 0, kListed, Command::commit},
      {"Enter idle", vk::kReturn, kPress, kNone, 0, kIdle, kNothing},
      {"Enter stale list", vk::kReturn, kPress, kNone, 0, kStaleList, kNothing},
      {"Backspace typing", vk::kBack, kPress, kNone, 0, kTyping, Command::backspace},
      {"Backspace listed", vk::kBack, kPress, kNone, 0, kListed, Command::backspace},
      {"Backspace idle", vk::kBack, kPress, kNone, 0, kIdle, kNothing},
  });
}

// Nearly every row is a command key with a modifier too many or the wrong one, in a state where
// the right set would act; the last two lack their Ctrl. Ctrl+Alt matters in practice: Windows
// reports AltGr that way, and on many keyboard layouts it types characters.
TEST(ClassifyKey, OtherModifierSetsGiveNothing) {
  run_classify({
      {"Shift+Tab", vk::kTab, kPress, kShift, 0, kListed, kNothing},
      {"Shift+Enter", vk::kReturn, kPress, kShift, 0, kListed, kNothing},
      {"Shift+Backspace", vk::kBack, kPress, kShift, 0, kListed, kNothing},
      {"Shift+Down", vk::kDown, kPress, kShift, 0, kListed, kNothing},
      {"Ctrl+Shift+1", 0x31, kPress, kCtrl | kShift, 0, kListed, kNothing},
      {"Ctrl+Shift+0", 0x30, kPress, kCtrl | kShift, 0, kListed, kNothing},
      {"Ctrl+Alt+D", 0x44, kPress, kCtrl | kAlt, 0, kListed, kNothing},
      {"Ctrl+Alt+5", 0x35, kPress, kCtrl | kAlt, 0, kListed, kNothing},
      {"Alt+1", 0x31, kPress, kAlt, 0, kListed, kNothing},
      {"Alt+Enter", vk::kReturn, kPress, kAlt, 0, kListed, kNothing},
      {"Alt+F5 with fkeys", vk::kF1 + 4, kPress, kAlt, 1, kListed, kNothing},
      {"Ctrl+Enter", vk::kReturn, kPress, kCtrl, 0, kListed, kNothing},
      {"Ctrl+Tab", vk::kTab, kPress, kCtrl, 0, kListed, kNothing},
      {"Ctrl+Down", vk::kDown, kPress, kCtrl, 0, kListed, kNothing},
      {"J alone", 0x4A, kPress, kNone, 0, kListed, kNothing},
      {"D alone", 0x44, kPress, kNone, 0, kListed, kNothing},
  });
}

TEST(ClassifyKey, UnlistedKeysGiveNothing) {
  // The braces turn every constant into uint32_t, since a list in a range for needs a single type.
  for (uint32_t key : {uint32_t{vk::kEscape}, uint32_t{vk::kLeft}, uint32_t{vk::kRight},
                       uint32_t{vk::kHome}, uint32_t{vk::kEnd}, uint32_t{vk::kDelete},
                       uint32_t{vk::kF10}, uint32_t{vk::kSpace}}) {
    for (int32_t fkeys : {0, 1}) {
      // The name is left empty, so the key code is printed to tell the failures apart.
      EXPECT_EQ(kNothing, classify({"", key, kPress, kNone, fkeys, kListed, kNothing})) << key;
      EXPECT_EQ(kNothing, classify({"", key, kPress, kCtrl, fkeys, kListed, kNothing})) << key;
    }
  }
}

TEST(ClassifyKey, OnlyTheHighBitMarksAModifierDown) {
  uint8_t state[256] = {};
  // The input refers to state rather than holding a copy, so the edits below are seen without
  // building it again.
  const ClassifyInput in{state, 0, false, false};
  state[vk::kControl] = 0x01;  // toggled, not held
  EXPECT_EQ(kNothing, classify_key(decode_key(0x35, kPress), in));
  // Ctrl+Enter gives nothing, so a commit here shows that the toggled Ctrl was not taken for a
  // held one.
  EXPECT_EQ(Command::commit, classify_key(decode_key(vk::kReturn, kPress), in));
  // Held and toggled at once: the low bit must not hide the high one.
  state[vk::kControl] = 0x81;
  EXPECT_EQ(KeyCommand::choose(4), classify_key(decode_key(0x35, kPress), in));
  state[vk::kControl] = 0;
  state[vk::kShift] = 0x01;
  EXPECT_EQ(Command::complete, classify_key(decode_key(vk::kTab, kPress), in));
}

// ---- modifier taps ----

// One keystroke; `held` is the state the system reports for it, already
// reflecting the keystroke itself. Every step runs the three watchers in the
// order the hook does, since they share one armed flag.
struct Step {
  uint32_t key;
  uint32_t lparam;
  uint8_t held;
  // 1 where that watcher must report a tap at this step, otherwise 0.
  int ctrl, alt, shift;  // expected results
};

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};

void run_taps(const std::vector<Sequence>& sequences) {
  for (const Sequence& s : sequences) {
    uint8_t thread_state[256];
    // Fresh for each sequence but kept across its steps, so no armed tap leaks from one sequence
    // into the next.
    TapState taps{};
    for (size_t i = 0; i < s.steps.size(); ++i) {
      const Step& st = s.steps[i];
      SCOPED_TRACE(testing::Message() << s.name << ", step " << i);
      fill_state(thread_state, st.held);
      // fill_state knows only the modifiers, so any other key that goes down, such as the C of
      // Ctrl+C, is added here. On a release the key stays up.
      if ((st.lparam & 0x80000000u) == 0) thread_state[st.key] = 0x80;
      // As the hook procedure reads it: once, holding this keystroke.
      uint8_t state[256];
      // Working on a copy leaves thread_state untouched as the reference for the comparison at the
      // end of the step.
      std::memcpy(state, thread_state, sizeof state);
      const KeyEvent key = decode_key(st.key, st.lparam);
      apply_keystroke(state, key);
      EXPECT_EQ(st.ctrl, ctrl_tap(taps, state, key));
      EXPECT_EQ(st.alt, alt_tap(taps, state, key));
      EXPECT_EQ(st.shift, shift_tap(taps, state, key));
      // After the three watchers the remembered keyboard must equal the reported one in all 256
      // bytes, whether or not a tap was found.
      EXPECT_EQ(0, std::memcmp(taps.keyboard, thread_state, 256));
    }
  }
}

// The key codes of letters are their capital ASCII codes.
constexpr uint32_t kC = 0x43, kA = 0x41;

// The press gives nothing yet, because another key may still follow. Repeats of the held modifier
// do not spoil the tap, nor does a letter pressed and released before it.
TEST(ModifierTap, LoneTapsAreReportedAtTheRelease) {
  run_taps({
      {"Ctrl", {{vk::kControl, kPress, kCtrl, 0, 0, 0}, {vk::kControl, kRelease, kNone, 1, 0, 0}}},
      {"Shift", {{vk::kShift, kPress, kShift, 0, 0, 0}, {vk::kShift, kRelease, kNone, 0, 0, 1}}},
      {"Alt", {{vk::kMenu, kPress, kAlt, 0, 0, 0}, {vk::kMenu, kRelease, kNone, 0, 1, 0}}},
      {"Ctrl held with repeats",
       {{vk::kControl, kPress, kCtrl, 0, 0, 0},
        {vk::kControl, kRepeat, kCtrl, 0, 0, 0},
        {vk::kControl, kRepeat, kCtrl, 0, 0, 0},
        {vk::kControl, kRelease, kNone, 1, 0, 0}}},
      {"Ctrl after typing a letter",
       {{kA, kPress, kNone, 0, 0, 0},
        {kA, kRelease, kNone, 0, 0, 0},
        {vk::kControl, kPress, kCtrl, 0, 0, 0},
        {vk::kControl, kRelease, kNone, 1, 0, 0}}},
      {"Ctrl twice",
       {{vk::kControl, kPress, kCtrl, 0, 0, 0},
        {vk::kControl, kRelease, kNone, 1, 0, 0},
        {vk::kControl, kPress, kCtrl, 0, 0, 0},
        {vk::kControl, kRelease, kNone, 1, 0, 0}}},
  });
}

// Any other key going down while the modifier is held spoils the tap, and a second modifier counts
// as such a key: of Ctrl and Shift held together neither is reported, whichever goes up first. The
// spoiling ends with the combination, so the lone Ctrl after Ctrl+C is a tap again.
TEST(ModifierTap, CombinationsAreNoTaps) {
  run_taps({
      {"Ctrl+C, then a lone Ctrl",
       {{vk::kControl, kPress, kCtrl, 0, 0, 0},
        {kC, kPress, kCtrl, 0, 0, 0},
        {kC, kRelease, kCtrl, 0, 0, 0},
        {vk::kControl, kRelease, kNone, 0, 0, 0},
        {vk::kControl, kPress, kCtrl, 0, 0, 0},
        {vk::kControl, kRelease, kNone, 1, 0, 0}}},
      {"Shift+A",
       {{vk::kShift, kPress, kShift, 0, 0, 0},
        {kA, kPress, kShift, 0, 0, 0},
        {kA, kRelease, kShift, 0, 0, 0},
        {vk::kShift, kRelease, kNone, 0, 0, 0}}},
      {"Alt+A",
       {{vk::kMenu, kPress, kAlt, 0, 0, 0},
        {kA, kPress, kAlt, 0, 0, 0},
        {kA, kRelease, kAlt, 0, 0, 0},
        {vk::kMenu, kRelease, kNone, 0, 0, 0}}},
      {"Ctrl+Shift, Shift up first",
       {{vk::kControl, kPress, kCtrl, 0, 0, 0},
        {vk::kShift, kPress, kCtrl | kShift, 0, 0, 0},
        {vk::kShift, kRelease, kCtrl, 0, 0, 0},
        {vk::kControl, kRelease, kNone, 0, 0, 0}}},
      {"Shift+Ctrl, Ctrl up first",
       {{vk::kShift, kPress, kShift, 0, 0, 0},
        {vk::kControl, kPress, kCtrl | kShift, 0, 0, 0},
        {vk::kControl, kRelease, kShift, 0, 0, 0},
        {vk::kShift, kRelease, kNone, 0, 0, 0}}},
  });
}

// A release counts only if its press armed the tap, so a Ctrl that goes up without having gone
// down gives 0, and so does a second release after a combination.
TEST(ModifierTap, UnmatchedKeystrokesDoNotStick) {
  run_taps({
      {"Ctrl up only", {{vk::kControl, kRelease, kNone, 0, 0, 0}}},
      // The hook never saw the Ctrl release of Ctrl+C; a key typed without
      // Ctrl clears the combination, so a later lone Ctrl still counts.
      {"lost Ctrl release, then a lone Ctrl",
       {{vk::kControl, kPress, kCtrl, 0, 0, 0},
        {kC, kPress, kCtrl, 0, 0, 0},
        {kC, kRelease, kNone, 0, 0, 0},
        {kA, kPress, kNone, 0, 0, 0},
        {kA, kRelease, kNone, 0, 0, 0},
        {vk::kControl, kPress, kCtrl, 0, 0, 0},
        {vk::kControl, kRelease, kNone, 1, 0, 0}}},
      {"Ctrl up after a combination ended",
       {{vk::kControl, kPress, kCtrl, 0, 0, 0},
        {kC, kPress, kCtrl, 0, 0, 0},
        {vk::kControl, kRelease, kNone, 0, 0, 0},
        {vk::kControl, kRelease, kNone, 0, 0, 0}}},
  });
}

}  // namespace
}  // namespace wordlark
