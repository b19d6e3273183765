// Everything the hook library keeps per process (private to each process
// it is loaded into), and the two things it reaches from there: the shared
// data and the desktop.
#pragma once

#include <cstdint>

#include "common/hook_data.h"
#include "dictdb/dict_set.h"
#include "keyhook/candidate_list.h"
#include "keyhook/composition.h"
#include "keyhook/deliver.h"
#include "keyhook/desktop.h"
#include "keyhook/key_classify.h"
#include "keyhook/recent_list.h"

namespace wordlark {

struct HookProcess {
  Desktop* desktop = nullptr;
  HookData* shared = nullptr;

  Composition composition;
  CandidateList candidates;
  RecentList* recent = nullptr;  // absent until library_attach makes it
  DictSet dicts;
  TapState taps{};
  uint8_t keyboard[256]{};       // the hook procedure's keyboard state
  DeliveryState delivery{};
  // The popups still show a word given up while the application did not
  // answer: hidden once it answers again.
  bool popups_left = false;
  // The temporary dictionary's edit count when the candidates were read.
  uint32_t gathered_at_edit = 0;

  HookProcess(Desktop* d, HookData* s) : desktop(d), shared(s) {}
  HookProcess(const HookProcess&) = delete;
  HookProcess& operator=(const HookProcess&) = delete;
};

}  // namespace wordlark
