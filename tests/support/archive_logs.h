// SPDX-License-Identifier: GPL-3.0-or-later
// KISS logs for the archive tests, the way a station records a pass: a
// timestamp frame for each second that has frames, and EPS, Radio and Status
// packets whose fields follow from a frame's number, so two logs that share a
// number share that transmission's bytes.
#pragma once

#include "core/utc_time.h"
#include "tools/kiss_log_builder.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantorel::testsupport {

// 2026-11-21 10:00:00 UTC, in seconds since 1970.
inline constexpr std::int64_t ArchiveTestStart = 1'795'255'200;

inline std::string stationTimestamp(std::int64_t seconds) {
    return core::utcTimestampText(core::UtcMilliseconds{std::chrono::seconds{seconds}});
}

// EPS for even numbers, Radio for odd ones, Status for every tenth.
inline void appendNumberedFrame(tools::KissLogBuilder& log, int number) {
    const auto word = [&](int salt) {
        return static_cast<std::uint16_t>(number * 37 + salt * 101);
    };
    if (number % 10 == 9) {
        log.status(word(7));
    } else if (number % 2 == 0) {
        tools::EpsFields eps;
        for (std::size_t i = 0; i < eps.words.size(); ++i) {
            eps.words[i] = word(static_cast<int>(i));
        }
        eps.words[6] = static_cast<std::uint16_t>(7000 + number % 1000); // Batt Voltage, mV
        eps.temperatures = {static_cast<std::uint8_t>(number % 40), 20, 21};
        log.eps(eps);
    } else {
        tools::RadioFields radio;
        for (std::size_t i = 0; i < radio.words.size(); ++i) {
            radio.words[i] = word(static_cast<int>(i) + 20);
        }
        log.radio(radio);
    }
}

struct TimedFrame {
    int number;
    std::int64_t seconds;
};

// A log of the frames, in the order given, with a timestamp frame whenever
// the second changes.
inline std::string archiveTestLog(const std::vector<TimedFrame>& frames) {
    tools::KissLogBuilder log;
    std::int64_t stamped = -1;
    for (const TimedFrame& frame : frames) {
        if (frame.seconds != stamped) {
            log.timestamp(stationTimestamp(frame.seconds) + ";437.505 MHz");
            stamped = frame.seconds;
        }
        appendNumberedFrame(log, frame.number);
    }
    return log.bytes();
}

// count frames numbered first.., one every step seconds from start.
inline std::vector<TimedFrame> framesEvery(int first, int count, std::int64_t start,
                                           std::int64_t step) {
    std::vector<TimedFrame> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back({first + i, start + i * step});
    }
    return frames;
}

inline std::span<const std::uint8_t> bytesOf(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

} // namespace vantorel::testsupport
