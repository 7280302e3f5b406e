// Managed state held around every read-modify-write of the layout file, so that saves made
// from different threads never lose each other's entries. It guards no data of its own.
#pragma once

#include "util/breakable_mutex.hpp"

namespace plumoki {

struct WindowLayoutIo {
    BreakableMutex mutex;
};

}  // namespace plumoki
