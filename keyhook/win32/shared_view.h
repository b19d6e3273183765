// The named mapping that holds the data every library and the application
// share. The application creates it before anything can call a library;
// the libraries only open it.
#pragma once

#include <windows.h>

#include "common/hook_data.h"

namespace wordlark {

// The mapping's view when it is there and of this layout; null otherwise.
// The view stays until close_shared_view.
SharedMapping* open_shared_view();
void close_shared_view(SharedMapping* view);

// For the application: the mapping, created (or, while another process
// still keeps it, opened) and checked. Null when it cannot be made or is
// of another layout; *handle is then null too.
SharedMapping* create_shared_mapping(HANDLE* handle);

}  // namespace wordlark
