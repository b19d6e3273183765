// What decides whether an elevated Wordlark starts, read from the system.
#pragma once

#include "app/core/elevation.h"

namespace wordlark {

ElevationFacts read_elevation_facts(const char* command_line);

}  // namespace wordlark
