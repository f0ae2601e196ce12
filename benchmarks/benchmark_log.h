// SPDX-License-Identifier: GPL-3.0-or-later
// The log every core benchmark reads: EPS frames (36-byte information field)
// with a station timestamp frame before every 19 of them, as a pass recorded
// by the ground station looks. Field values come from a fixed pseudo-random
// sequence, so some bytes need escaping, as in real recordings.
#pragma once

#include "tools/kiss_log_builder.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace vantorel::benchmarks {

struct BenchmarkLog {
    std::string bytes;
    int frames = 0;
    int dataFrames = 0;
};

// For a store that keeps the first records, dataFrames must stay within its
// capacity so that every packet is really stored (callers reset the counts
// before each reading); a live session's store takes any number.
inline BenchmarkLog makeBenchmarkLog(int dataFrames) {
    tools::KissLogBuilder log;
    BenchmarkLog result;
    std::uint32_t state = 2015;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < dataFrames; ++i) {
        if (i % 19 == 0) {
            char text[64];
            std::snprintf(text, sizeof text, "2015-07-13 %02d:%02d:%02d UTC;433.800 MHz;-97 dBm",
                          12 + i / 36000 % 12, i / 600 % 60, i / 10 % 60);
            log.timestamp(text);
            ++result.frames;
        }
        tools::EpsFields fields;
        for (auto& word : fields.words) {
            word = static_cast<std::uint16_t>(next());
        }
        for (auto& temperature : fields.temperatures) {
            temperature = static_cast<std::uint8_t>(next());
        }
        log.eps(fields);
        ++result.frames;
        ++result.dataFrames;
    }
    result.bytes = log.bytes();
    return result;
}

} // namespace vantorel::benchmarks
