// The popups' savings change nothing the user sees: the same seeded runs of
// keys and desktop events go to a world whose library maps, writes and
// sends everything on every refresh, and to one that skips what did not
// change; after every step the popups' rectangles, texts, highlights and
// visibility, the placement records and the text that arrived are equal.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/exchange_layout.h"
#include "common/messages.h"
#include "keyhook/library.h"
#include "keyhook/popups.h"
#include "sim/sim_world.h"

namespace wordlark {
namespace {

using sim::SimWorld;
using sim::WorldOptions;

// Every word of one to four letters a..d, so that most beginnings have a
// page or more of candidates; every third has a value of its own (a tip).
WorldOptions many_words() {
  WorldOptions o;
  sim::Records records;
  std::vector<std::string> words{""};
  for (int len = 1; len <= 4; ++len) {
    std::vector<std::string> longer;
    for (const std::string& w : words)
      if (static_cast<int>(w.size()) == len - 1)
        for (char c = 'a'; c <= 'd'; ++c) longer.push_back(w + c);
    words.insert(words.end(), longer.begin(), longer.end());
  }
  words.erase(words.begin());
  std::sort(words.begin(), words.end());
  for (size_t i = 0; i < words.size(); ++i)
    records.push_back({words[i], i % 3 == 0 ? words[i] + " said longer" : words[i]});
  o.db_list = {records};
  o.min_word_len = 3;
  return o;
}

// What one step does; both worlds get the same list.
struct Step {
  enum Kind {
    letter, back, separator, enter, tab, step_down, step_up, page_down, page_up, choose,
    arrow_left, caret_moves, screen_changes, app_hides, other_process_shows, settings_change,
    app_hangs, app_answers
  } kind;
  int value = 0;
};

std::vector<Step> random_steps(unsigned seed, int count) {
  std::mt19937 rng(seed);
  // Letters most often, as in typing; the rest now and then.
  const std::vector<std::pair<Step::Kind, int>> weights = {
      {Step::letter, 40},       {Step::back, 8},          {Step::separator, 6},
      {Step::enter, 2},         {Step::tab, 2},           {Step::step_down, 5},
      {Step::step_up, 3},       {Step::page_down, 3},     {Step::page_up, 2},
      {Step::choose, 3},        {Step::arrow_left, 1},    {Step::caret_moves, 4},
      {Step::screen_changes, 1}, {Step::app_hides, 2},    {Step::other_process_shows, 2},
      {Step::settings_change, 1}, {Step::app_hangs, 1},   {Step::app_answers, 2}};
  int total = 0;
  for (const auto& [k, w] : weights) total += w;
  std::uniform_int_distribution<int> pick(0, total - 1), value(0, 1 << 20);
  std::vector<Step> steps;
  for (int i = 0; i < count; ++i) {
    int at = pick(rng);
    for (const auto& [k, w] : weights) {
      if (at < w) {
        steps.push_back({k, value(rng)});
        break;
      }
      at -= w;
    }
  }
  return steps;
}

void apply(SimWorld& w, const Step& s) {
  sim::SimDesktop& d = w.desktop;
  switch (s.kind) {
    case Step::letter: d.type(std::string(1, static_cast<char>('a' + s.value % 4))); break;
    case Step::back: d.tap(vk::kBack); break;
    case Step::separator: d.type(s.value % 2 ? " " : ","); break;
    case Step::enter: d.tap(vk::kReturn); break;
    case Step::tab: d.tap(vk::kTab); break;
    case Step::step_down: d.tap(vk::kDown); break;
    case Step::step_up: d.tap(vk::kUp); break;
    case Step::page_down: d.tap(vk::kNext); break;
    case Step::page_up: d.tap(vk::kPrior); break;
    case Step::choose: d.chord({vk::kControl, static_cast<uint8_t>('1' + s.value % 3)}); break;
    case Step::arrow_left: d.tap(vk::kLeft); break;
    case Step::caret_moves: {
      // Anywhere, the screen's edges included.
      const int32_t x = s.value % 1100, y = (s.value >> 10) % 800;
      d.caret = Point{x, y};
      break;
    }
    case Step::screen_changes:
      d.screen = s.value % 2 ? Size{1024, 768} : Size{800, 600};
      display_changed(w.shared);
      break;
    case Step::app_hides:
      // The foreground went to another program: the application hides the
      // popups on its own and tells the library.
      w.app.hide_all();
      break;
    case Step::other_process_shows: {
      // Another program's library shows a word of its own in the popups.
      HookProcess other(&d, &w.shared);
      other.composition.append("zz", 2);
      refresh_popups(other);
      if (s.value % 2) hide_popups(other);
      popups_release(other);
      break;
    }
    case Step::settings_change: {
      Config c{};
      config_read_all(w.shared, &c);
      c.fixed_windows = s.value % 2;
      c.max_candstr_len = s.value % 3 == 0 ? 5 : 0;
      config_init_all(w.shared, &c);
      break;
    }
    case Step::app_hangs: d.app_hung = true; break;
    case Step::app_answers: d.app_hung = false; break;
  }
}

// Everything the user could see, and the records other code reads.
std::string seen(SimWorld& w) {
  std::ostringstream o;
  const sim::AppState& a = w.app.state;
  o << "text [" << w.desktop.editor_text << "]\n";
  o << "comp " << a.comp.visible << " [" << a.comp.typed << "|" << a.comp.rest << "]\n";
  o << "cand " << a.cand.visible << " sel " << a.cand.selected << " [" << a.cand.title << "]";
  for (const std::string& r : a.cand.rows) o << " [" << r << "]";
  o << "\n";
  for (int i = 0; i < kTipCount; ++i)
    o << "tip" << i << " " << a.tips[i].visible << " " << a.tips[i].highlighted << " ["
      << a.tips[i].text << "]\n";
  const InitHookParams h = sim::FakeApp::handles();
  std::vector<uint32_t> popups{h.comp_popup, h.cand_popup};
  for (uint32_t t : h.tip_popup) popups.push_back(t);
  for (uint32_t p : popups) {
    Rect r{};
    if (w.desktop.window_rect(p, &r))
      o << "rect " << p << " " << r.left << "," << r.top << "," << r.right << "," << r.bottom << "\n";
  }
  const CompPlacement& cp = w.shared.comp_placement;
  const CandPlacement& dp = w.shared.cand_placement;
  o << "placed comp " << cp.anchor << " " << cp.side << " " << cp.left << "," << cp.top << ","
    << cp.width << "," << cp.height << " cand " << dp.side << " " << dp.left << "," << dp.top
    << "," << dp.width << "," << dp.height << "\n";
  for (const TipPlacement& t : w.shared.tip_placement)
    o << "placed tip " << t.left << "," << t.top << "," << t.width << "," << t.height << "\n";
  return o.str();
}

TEST(PopupSavings, ShowTheSameAsThePathWithoutThemAfterEveryStep) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SimWorld plain(many_words()), saving(many_words());
    ASSERT_TRUE(plain.start());
    ASSERT_TRUE(saving.start());
    plain.process().popups.savings = false;
    const std::vector<Step> steps = random_steps(seed, 600);
    size_t plain_messages = 0, saving_messages = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      apply(plain, steps[i]);
      apply(saving, steps[i]);
      plain_messages += plain.app.log.size();
      saving_messages += saving.app.log.size();
      plain.app.clear_log();
      saving.app.clear_log();
      plain.desktop.clear_logs();
      saving.desktop.clear_logs();
      ASSERT_EQ(seen(plain), seen(saving)) << "after step " << i << " (kind " << steps[i].kind << ")";
    }
    // The runs gave the savings something to skip, between the events
    // that make them start afresh.
    EXPECT_LT(saving_messages, plain_messages);
    EXPECT_EQ(std::vector<std::string>{}, saving.app.misplaced);
    saving.finish();
    EXPECT_EQ(0, saving.desktop.shared_names()) << "the kept buffers go with the library";
  }
}

// The application takes the library's messages in its own thread, later:
// only what must be answered is waited for. Shown once it has caught up,
// the popups are as on the path that waits for every message, and it never
// reads a buffer that was written again before it took that buffer's
// paint. It catches up now and then, and always before it acts itself.
TEST(PopupSavings, MessagesTakenLaterShowTheSameAndNoBufferIsRewrittenUnread) {
  for (unsigned seed : {5u, 6u, 7u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SimWorld plain(many_words()), queued(many_words());
    ASSERT_TRUE(plain.start());
    ASSERT_TRUE(queued.start());
    plain.process().popups.savings = false;
    queued.desktop.queue_notifies = true;
    std::mt19937 rng(seed);
    // A hang is left out: messages that timed out are lost here, while a
    // queued one still comes once the application answers (the savings
    // against the plain path over hangs are the test above).
    std::vector<Step> steps = random_steps(seed, 600);
    steps.erase(std::remove_if(steps.begin(), steps.end(),
                               [](const Step& s) {
                                 return s.kind == Step::app_hangs || s.kind == Step::app_answers;
                               }),
                steps.end());
    int compared = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
      const Step::Kind k = steps[i].kind;
      const bool app_acts = k == Step::app_hides || k == Step::other_process_shows ||
                            k == Step::settings_change || k == Step::screen_changes;
      if (app_acts) queued.desktop.deliver_queued();
      apply(plain, steps[i]);
      apply(queued, steps[i]);
      if (rng() % 3 != 0) continue;
      queued.desktop.deliver_queued();
      queued.desktop.deliver_queued();
      ++compared;
      ASSERT_EQ(seen(plain), seen(queued)) << "after step " << i << " (kind " << k << ")";
    }
    EXPECT_GT(compared, 100);
    EXPECT_EQ(0, queued.desktop.overwritten_unread);
    EXPECT_EQ(std::vector<std::string>{}, queued.app.misplaced)
        << "a placement was written again before its paint was read";
    queued.desktop.deliver_queued();
    queued.finish();
  }
}

// A refresh that needs more than the kept buffer holds sends no paint for
// it, as when a smaller block of the name is held elsewhere, and the next
// refresh does not take the popup for showing it.
TEST(PopupSavings, ContentBeyondTheKeptSizeIsNotShownNorRemembered) {
  WorldOptions o;
  o.db_list = {{{"ab", std::string(kExchangeBufferMax, 'v')}, {"ac", "ac"}}};
  SimWorld w(o);
  ASSERT_TRUE(w.start());
  w.desktop.type("a");
  EXPECT_TRUE(w.app.state.cand.visible);
  EXPECT_FALSE(w.app.state.tips[0].visible) << "the tip of row 1 does not fit";
  EXPECT_EQ(0, w.app.tip_paint_failures);
  w.app.clear_log();
  w.desktop.tap(vk::kDown);
  EXPECT_EQ(1, w.app.state.cand.selected);
  EXPECT_TRUE(w.app.state.comp.visible);
  EXPECT_EQ("c", w.app.state.comp.rest);
}

// The application says which paint it has read: a buffer it has caught up
// with is written again without a round trip; one it has not is asked
// about first (asking waits until it has taken everything sent before).
TEST(PopupSavings, ABufferIsWrittenAgainWithoutAskingOnceItsPaintWasRead) {
  SimWorld w(many_words());
  ASSERT_TRUE(w.start());
  w.desktop.queue_notifies = true;
  auto questions = [&] {
    return std::count_if(w.desktop.messages.begin(), w.desktop.messages.end(),
                         [](const sim::SentMessage& m) { return m.msg == kWmNull; });
  };
  w.desktop.type("a");
  w.desktop.deliver_queued();
  w.desktop.clear_logs();
  w.desktop.type("b");
  EXPECT_EQ(0, questions()) << "every paint was read";
  w.desktop.clear_logs();
  w.desktop.type("c");
  EXPECT_GE(questions(), 1) << "the paints of the b are still on their way";
  w.desktop.deliver_queued();
  EXPECT_EQ(0, w.desktop.overwritten_unread);
  EXPECT_EQ("abc", w.app.state.comp.typed);
}

}  // namespace
}  // namespace wordlark
