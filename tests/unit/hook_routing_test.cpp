// Which library handles a key, the register of processes that have one
// loaded, and the words programs hold when the application lets go of the
// keyboard.
#include <gtest/gtest.h>

#include <memory>

#include "keyhook/hook_proc.h"
#include "keyhook/key_route.h"
#include "keyhook/library.h"
#include "keyhook/process_registry.h"
#include "sim/sim_world.h"

namespace wordlark {
namespace {

TEST(KeyRoute, EachKeyIsHandledByExactlyOneLibrary) {
  const struct {
    const char* name;
    RouteFacts facts;
    KeyRoute route;
  } cases[] = {
      {"no shared data: the application is not running", {false, false, false, false, true},
       KeyRoute::kPass},
      {"hooks off: a library left loaded after Exit", {true, false, false, false, true},
       KeyRoute::kPass},
      {"this process's own key", {true, true, false, false, true}, KeyRoute::kHandle},
      {"own key, whatever the other library does", {true, true, false, true, false},
       KeyRoute::kHandle},
      // The 64-bit library in a 64-bit program saw the key first.
      {"another bitness's program with its library loaded", {true, true, true, true, true},
       KeyRoute::kPass},
      // A program that refused the 64-bit library: today's path for it.
      {"another bitness's program without its library", {true, true, true, false, true},
       KeyRoute::kRemote},
      // The companion's hook comes first in a 32-bit program, before the
      // 32-bit library there is even loaded: it never types there.
      {"no remote path (the companion's library)", {true, true, true, false, false},
       KeyRoute::kPass},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.route, route_key(c.facts));
  }
}

bool nobody_alive(uint32_t) { return false; }
bool everybody_alive(uint32_t) { return true; }

TEST(ProcessRegistry, SlotsFollowLoadsAndUnloadsByBitness) {
  auto shared = std::make_unique<HookData>();
  ProcessSlot* a = registry_claim(*shared, 100, kLibrary64, everybody_alive);
  ProcessSlot* b = registry_claim(*shared, 200, kLibrary32, everybody_alive);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_NE(a, b);
  EXPECT_TRUE(registry_has(*shared, 100, kLibrary64));
  EXPECT_FALSE(registry_has(*shared, 100, kLibrary32));  // the other library is not there
  EXPECT_FALSE(registry_has(*shared, 300, kLibrary64));
  EXPECT_FALSE(registry_has(*shared, 0, kLibrary64));
  registry_release(a);
  EXPECT_FALSE(registry_has(*shared, 100, kLibrary64));
  EXPECT_TRUE(registry_has(*shared, 200, kLibrary32));
  EXPECT_EQ(nullptr, registry_claim(*shared, 0, kLibrary32, everybody_alive));
}

TEST(ProcessRegistry, AFullRegisterGivesTheSlotsOfEndedProcesses) {
  auto shared = std::make_unique<HookData>();
  for (uint32_t pid = 1; pid <= kProcessSlots; ++pid)
    ASSERT_NE(nullptr, registry_claim(*shared, pid, kLibrary32, everybody_alive));
  // Every process still runs: no slot is taken from one.
  EXPECT_EQ(nullptr, registry_claim(*shared, 9999, kLibrary64, everybody_alive));
  EXPECT_EQ(nullptr, registry_claim(*shared, 9999, kLibrary64, nullptr));
  ProcessSlot* s = registry_claim(*shared, 9999, kLibrary64, nobody_alive);
  ASSERT_NE(nullptr, s);
  EXPECT_TRUE(registry_has(*shared, 9999, kLibrary64));
  EXPECT_EQ(0u, s->holding_thread);
}

TEST(ProcessRegistry, HoldersAreListedForTheirOwnLibraryOnly) {
  auto shared = std::make_unique<HookData>();
  ProcessSlot* a = registry_claim(*shared, 10, kLibrary32, nullptr);
  ProcessSlot* b = registry_claim(*shared, 20, kLibrary64, nullptr);
  registry_set_holding(a, 11);
  registry_set_holding(b, 21);
  Holder h[4];
  ASSERT_EQ(1, registry_holders(*shared, kLibrary32, h, 4));
  EXPECT_EQ(11u, h[0].thread);
  EXPECT_EQ(10u, h[0].pid);
  ASSERT_EQ(1, registry_holders(*shared, kLibrary64, h, 4));
  EXPECT_EQ(21u, h[0].thread);
  registry_set_holding(a, 0);
  EXPECT_EQ(0, registry_holders(*shared, kLibrary32, h, 4));
  // A process that unloads holds nothing any more.
  registry_release(b);
  EXPECT_EQ(0, registry_holders(*shared, kLibrary64, h, 4));
}

// Exit while words are held in two programs: each program is asked in
// turn, as the application's request reaches its thread, and the word
// arrives where it was typed; nothing is held afterwards, and keys typed
// after the hooks went pass untouched.
TEST(LettingGo, WordsHeldInTwoProgramsArriveBeforeTheHooksGo) {
  sim::WorldOptions o;
  o.tmp_words = {"hello", "world"};
  sim::SimWorld first(o), second(o);
  ASSERT_TRUE(first.start());
  ASSERT_TRUE(second.start());
  // One register for both, as the application's shared data is.
  HookData& shared = first.shared;
  struct Program {
    sim::SimWorld& world;
    uint32_t pid, thread;
    ProcessSlot* slot;
  } programs[] = {{first, 501, 51, nullptr}, {second, 502, 52, nullptr}};
  for (Program& p : programs) p.slot = registry_claim(shared, p.pid, kLibrary32, nullptr);

  first.desktop.type("first words hel");
  second.desktop.type("wor");
  for (Program& p : programs)
    registry_set_holding(p.slot, holds_text(p.world.process()) ? p.thread : 0);
  EXPECT_EQ("first words ", first.desktop.editor_text);
  EXPECT_EQ("", second.desktop.editor_text);

  Holder h[8];
  const int n = registry_holders(shared, kLibrary32, h, 8);
  ASSERT_EQ(2, n);
  for (int i = 0; i < n; ++i) {
    for (Program& p : programs) {
      if (p.pid != h[i].pid) continue;
      EXPECT_TRUE(deliver_held_now(p.world.process()));
      registry_set_holding(p.slot, holds_text(p.world.process()) ? p.thread : 0);
    }
  }
  EXPECT_EQ("first words hel", first.desktop.editor_text);
  EXPECT_EQ("wor", second.desktop.editor_text);
  EXPECT_EQ(0, registry_holders(shared, kLibrary32, h, 8));

  for (Program& p : programs) {
    destroy_hook(p.world.shared, p.world.shared.hooks[kLibrary32], p.world.desktop);
    p.world.desktop.pump();
  }
  const int swallowed = first.desktop.swallowed_keys;
  first.desktop.type("lo there ");
  EXPECT_EQ("first words hello there ", first.desktop.editor_text);
  EXPECT_EQ(swallowed, first.desktop.swallowed_keys);
}

}  // namespace
}  // namespace wordlark
