// The modifier taps and a console window. Keys in a console are never
// touched and no tap acts there, but the watchers see its keys on either
// path a key takes (the quick one cannot ask which window it goes to):
// a Ctrl held across a trip to a console and pressed with a key there is a
// combination, not a tap, wherever it is released.
#include <gtest/gtest.h>

#include "keyhook/hook_process.h"
#include "sim/sim_keys.h"
#include "sim/sim_world.h"

namespace wordlark {
namespace {

using sim::SimWorld;

TEST(ConsoleTaps, AKeyPressedInAConsoleMakesTheCtrlAroundItNoTap) {
  for (bool quick : {true, false}) {
    for (bool held : {false, true}) {
      SCOPED_TRACE(testing::Message() << "quick path " << quick << ", word held " << held);
      SimWorld w;
      ASSERT_TRUE(w.start());
      w.process().keyboard.quick_pass = quick;
      if (held) run_keys(w.desktop, "wor");
      w.app.clear_log();
      w.desktop.press(vk::kControl);
      w.desktop.foreground = std::string("ConsoleWindowClass");
      w.desktop.tap('C');
      w.desktop.foreground = std::string("Notepad");
      w.desktop.release(vk::kControl);
      EXPECT_EQ(1, w.shared.config.ime_enabled);
      EXPECT_EQ(0, w.app.commands);
      // A lone tap afterwards is one again.
      w.desktop.tap(vk::kControl);
      EXPECT_EQ(0, w.shared.config.ime_enabled);
      w.finish();
    }
  }
}

}  // namespace
}  // namespace wordlark
