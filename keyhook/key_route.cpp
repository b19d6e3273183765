#include "keyhook/key_route.h"

namespace wordlark {

KeyRoute route_key(const RouteFacts& f) {
  if (!f.shared_open || !f.hooks_on) return KeyRoute::kPass;
  if (!f.foreign) return KeyRoute::kHandle;
  // Handled twice would type twice: the library in the program saw the key
  // first (its hook was installed later, so it is called earlier).
  if (f.library_there) return KeyRoute::kPass;
  return f.remote_path ? KeyRoute::kRemote : KeyRoute::kPass;
}

}  // namespace wordlark
