// Test builds: how many times this process has waited for a reply of an X server. Defined by
// the qv_x11_reply_counter library, which only test programs and benchmarks link.
#pragma once

#include <cstdint>

namespace qvtest {

// Every wait of Xlib for a reply (a request that answers, XSync, a round trip inside Xlib) on
// any connection of the process, since it started.
std::uint64_t xRepliesAwaited();

}  // namespace qvtest
