// Whether Wordlark may start, given how its process and the desktop run.
// Windows keeps a program that runs as administrator from being sent
// messages or data by programs that do not: an elevated Wordlark among
// programs that are not would complete nothing anywhere, while programs
// that run as administrator are never completed by one that is not.
#pragma once

namespace wordlark {

// The token's elevation type, as TokenElevationType reports it.
enum class TokenSplit {
  unknown,    // could not be read
  not_split,  // TokenElevationTypeDefault: UAC off, or the built-in Administrator
  full,       // TokenElevationTypeFull: run as administrator with UAC on
  limited,    // TokenElevationTypeLimited: an administrator's everyday token
};

// How the desktop's shell (the process of the shell window or the
// taskbar) runs: the level of the programs the user starts from it.
enum class ShellLevel { unknown, elevated, not_elevated };

struct ElevationFacts {
  bool known = false;     // this process's token could be read
  bool elevated = false;  // TokenElevation
  TokenSplit split = TokenSplit::unknown;
  ShellLevel shell = ShellLevel::unknown;
  bool asked = false;  // started with /elevated
};

enum class StartChoice {
  start,
  // Elevated among programs that are not: nothing would be completed.
  refuse,
};

// Elevated, Wordlark starts only where the programs typed into run as
// administrator too: the shell runs elevated (UAC off, or a desktop started
// elevated), or, the shell unknown, the token is not split; or when the
// administrator asked for it with /elevated (then only elevated programs
// are completed). A token that cannot be read at all (a system without
// UAC) starts.
StartChoice choose_start(const ElevationFacts& facts);

// Whether the command line holds the word /elevated (or -elevated), in any
// case, as a word of its own.
bool asks_elevated(const char* command_line);

// The message shown when Wordlark refuses to start.
extern const char kElevatedRefusal[];

}  // namespace wordlark
