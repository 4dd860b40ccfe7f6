/*
 * Keeps the current host in one global pointer; each new host remembers the one before, and
 * leave() brings it back.
 */
#include "platform/core/host.h"

namespace platform {

namespace {
Host* g_host = nullptr;
}

Host::Host() : previous_(g_host), current_(true) { g_host = this; }

Host::~Host() { leave(); }

void Host::leave() {
    // The destructor calls this again after an early leave; only the first call counts.
    if (!current_) return;
    current_ = false;
    g_host = previous_;
}

Host& Host::current() { return *g_host; }
bool Host::has_current() { return g_host != nullptr; }

}  // namespace platform
