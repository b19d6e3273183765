// Seeded runs that mix typing with everything else a day brings: switches
// from the menu and by Ctrl taps, the application's own boxes and dialogs,
// other windows and fields, a hung application. After every step: a popup
// shows exactly what is held (never an empty one), and while completion
// is on, a word's letter typed into a text field is held and shown.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "keyhook/library.h"
#include "sim/sim_keys.h"
#include "sim/sim_world.h"

namespace wordlark {
namespace {

using sim::SimWorld;

enum class Step {
  letter, separator, key, choose, ctrl_tap, menu_toggle, import_box, dialog, other_window,
  password_field, button, hang, click
};

constexpr Step kSteps[] = {Step::letter,   Step::letter,      Step::letter,       Step::letter,
                           Step::letter,   Step::separator,   Step::separator,    Step::key,
                           Step::key,      Step::choose,      Step::ctrl_tap,     Step::menu_toggle,
                           Step::import_box, Step::dialog,    Step::other_window, Step::password_field,
                           Step::button,   Step::hang,        Step::click};

// Where the keys go, and how the application is.
struct Surroundings {
  bool box_open = false;     // Wordlark's box or dialog is in front
  bool resting = false;      // the application rests completion meanwhile
  bool password = false;
  bool button = false;       // the focus is on a control that takes no text
  bool hung = false;
};

class MixedDay {
 public:
  explicit MixedDay(uint32_t seed) : rng_(seed) {
    sim::WorldOptions o;
    o.tmp_words = {"ape", "apple", "apply", "zebra"};
    o.db_list = {{{"brb", "be right back"}}};
    o.min_word_len = 3;
    w_ = std::make_unique<SimWorld>(o);
  }

  bool start() { return w_->start(); }

  // One step; returns a description for the trace.
  std::string step() {
    const Step s = kSteps[pick(std::size(kSteps))];
    sim::SimDesktop& d = w_->desktop;
    last_letter_ = 0;
    last_key_ = s == Step::letter || s == Step::separator || s == Step::key ||
                s == Step::choose || s == Step::ctrl_tap || s == Step::import_box;
    switch (s) {
      case Step::letter: {
        const char* letters = "abepplyzrb";
        last_letter_ = letters[pick(10)];
        sim::run_keys(d, std::string(1, last_letter_));
        return std::string("letter ") + last_letter_;
      }
      case Step::separator: {
        const char* seps[] = {" ", ",", "."};
        const char* k = seps[pick(3)];
        sim::run_keys(d, k);
        return std::string("separator '") + k + "'";
      }
      case Step::key: {
        const char* keys[] = {"{Enter}", "{Tab}", "{Back}", "{Esc}", "{Left}", "{Down}", "{PgDn}"};
        const char* k = keys[pick(std::size(keys))];
        sim::run_keys(d, k);
        return k;
      }
      case Step::choose: {
        const char* keys[] = {"{Ctrl+1}", "{Ctrl+2}", "{Ctrl+9}"};
        const char* k = keys[pick(3)];
        sim::run_keys(d, k);
        return k;
      }
      case Step::ctrl_tap:
        sim::run_keys(d, "{Ctrl}");
        return "Ctrl tap";
      case Step::menu_toggle:
        w_->app.menu_toggle_enabled();
        return "menu Enabled";
      case Step::import_box:
        // Ctrl+I: the application opens its box in front, or, with one
        // open, the keys now go to that box.
        sim::run_keys(d, "{Ctrl+I}");
        if (w_->app.import_words > imports_seen_) {
          imports_seen_ = w_->app.import_words;
          if (!at_.box_open) set_box(true, false);
        }
        return "Ctrl+I";
      case Step::dialog:
        // The keyword dialog or the options: completion rests meanwhile.
        if (at_.box_open)
          set_box(false, false);
        else
          set_box(true, true);
        return at_.box_open ? "dialog opens" : "box or dialog closes";
      case Step::other_window:
        d.foreground_id = d.foreground_id == 1 ? 2 : 1;
        return "another window";
      case Step::password_field:
        at_.password = !at_.password;
        apply();
        return at_.password ? "into a password field" : "out of the password field";
      case Step::button:
        at_.button = !at_.button;
        apply();
        return at_.button ? "onto a button" : "back into the text";
      case Step::hang:
        at_.hung = !at_.hung;
        d.app_hung = at_.hung;
        return at_.hung ? "application hangs" : "application answers";
      case Step::click:
        d.click(std::string::npos);
        return "click at the end";
    }
    return "?";
  }

  // Empty when every rule holds.
  std::string broken() {
    // Popups left by a word given up while the application hung go at the
    // next key: the library cannot know the moment it answers again.
    if (at_.hung || !was_answering_) {
      was_answering_ = !at_.hung && last_key_;
      return "";
    }
    HookProcess& p = w_->process();
    const sim::CompPopupState& comp = w_->app.state.comp;
    const std::string& held = p.composition.text;
    if (comp.visible && held.empty()) return "a popup shows with nothing held";
    if (comp.visible && comp.typed != held)
      return "the popup shows '" + comp.typed + "' while '" + held + "' is held";
    const bool typing_here = !at_.box_open && !at_.password && !at_.button;
    if (last_letter_ && completion_on(w_->shared) && typing_here && was_answering_) {
      if (held.empty() || held.back() != last_letter_)
        return std::string("completion is on, and the letter ") + last_letter_ +
               " typed into a text field is not held (held: '" + held + "')";
      if (!comp.visible) return "a word is held and no popup shows it";
    }
    return "";
  }

  void note_hang_ended() { was_answering_ = false; }
  // What is held and shown after a step, for the trace of a failure.
  std::string state() {
    HookProcess& p = w_->process();
    const sim::CompPopupState& comp = w_->app.state.comp;
    const std::string popup = comp.visible ? "shown '" + comp.typed + "'" : std::string("hidden");
    return " [held '" + p.composition.text + "', popup " + popup + (p.popups_left ? ", left" : "") + "]";
  }
  bool hung() const { return at_.hung; }

 private:
  uint32_t pick(size_t n) { return static_cast<uint32_t>(rng_() % n); }

  void set_box(bool open, bool rests) {
    at_.box_open = open;
    if (open) at_.resting = rests;
    set_suspended(w_->shared, open && at_.resting ? 1 : 0);
    if (!open) at_.resting = false;
    apply();
  }

  void apply() {
    sim::SimDesktop& d = w_->desktop;
    d.foreground = std::string(at_.box_open ? "#32770" : "Notepad");
    if (at_.box_open) d.foreground_id = 99;
    else if (d.foreground_id == 99) d.foreground_id = 1;
    d.password_focus = !at_.box_open && at_.password;
    d.caret_window = !at_.box_open && !at_.button;
  }

  std::mt19937 rng_;
  std::unique_ptr<SimWorld> w_;
  Surroundings at_;
  char last_letter_ = 0;
  bool last_key_ = false;
  int imports_seen_ = 0;
  bool was_answering_ = true;
};

TEST(OnMeansHeld, SeededDaysOfMixedUse) {
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    MixedDay run(seed);
    ASSERT_TRUE(run.start());
    std::ostringstream trace;
    for (int i = 0; i < 150; ++i) {
      const bool was_hung = run.hung();
      trace << run.step() << run.state() << "; ";
      // The first key after the application answers again finds that out.
      if (was_hung && !run.hung()) run.note_hang_ended();
      const std::string why = run.broken();
      if (!why.empty()) {
        ADD_FAILURE() << "seed " << seed << ", step " << i << ": " << why << "\n  after: " << trace.str();
        break;
      }
    }
  }
}

}  // namespace
}  // namespace wordlark
