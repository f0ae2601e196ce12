// SPDX-License-Identifier: GPL-3.0-or-later
// splitmix64: a small, fast generator whose sequence is the same on every
// machine and library, for generators whose output must not change.
#pragma once

#include <cstdint>

namespace vantorel::tools {

class SplitMix64 final {
public:
    explicit SplitMix64(std::uint64_t seed)
        : m_state(seed) {}

    std::uint64_t next() {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 <= x < 1, in steps of 2^-53.
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

private:
    std::uint64_t m_state;
};

} // namespace vantorel::tools
