#pragma once
// Our own 32-bit integer hash, for orders and spreads that must come out the same on every
// platform and standard library (the library's distributions differ between them).
#include <cstdint>

namespace platform {

inline uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

}  // namespace platform
