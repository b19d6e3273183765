// A plan as a failing check prints it.
#pragma once

#include <ostream>

#include "keyhook/key_plan.h"

namespace wordlark {

inline std::ostream& operator<<(std::ostream& os, const KeyPlan& p) {
  os << "{command " << int(p.command.what) << " row " << int(p.command.row) << ", effects";
  for (uint8_t i = 0; i < p.count; ++i) os << ' ' << int(p.effects[i]);
  return os << ", then " << int(p.then) << ", character " << p.character << '}';
}

}  // namespace wordlark
