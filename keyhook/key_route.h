// Which library handles a keystroke. Each program has its keys handled by
// the library loaded in it; the system also calls each bitness's hook for
// the other bitness's programs, out of process, in the thread that
// installed it, and such a call must leave the key alone whenever the
// library of the program's own bitness is there.
#pragma once

namespace wordlark {

enum class KeyRoute {
  kPass,    // on to the next hook, untouched
  kHandle,  // this process's own key: the engine decides
  kRemote,  // another process's key, handled here for want of its own library
};

struct RouteFacts {
  bool shared_open;    // the application's shared data is mapped here
  bool hooks_on;       // and it has its hooks installed
  bool foreign;        // the key is another process's (an out-of-process call)
  bool library_there;  // that process has the library of its own bitness loaded
  bool remote_path;    // this library types into other processes itself
};

KeyRoute route_key(const RouteFacts& f);

}  // namespace wordlark
