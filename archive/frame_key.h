// SPDX-License-Identifier: GPL-3.0-or-later
// A frame's id is its time key: the time of its first reception in
// milliseconds, shifted left by SequenceBits, plus a sequence number within
// that millisecond. Ids thus sort as the frames' times do, and the primary key
// is also the time index: a range of time is a range of ids, read in order
// from consecutive pages, and no index of its own costs a write per frame.
//
// Frames without a time (those before the first timestamp of their log) take
// negative ids, counting down, so they sort before every timed frame and no
// time range ever holds them.
//
// A time key covers 1970-01-01 up to the year 2248; a frame with a time
// outside that span is archived without a time.
#pragma once

#include <cstdint>

namespace vantorel::archive {

class FrameKey final {
public:
    static constexpr int SequenceBits = 20;
    static constexpr std::int64_t SequencesPerMillisecond = std::int64_t{1} << SequenceBits;
    static constexpr std::int64_t EndOfTime = std::int64_t{1} << (63 - SequenceBits);

    FrameKey() = delete;

    static constexpr bool isKeyableTime(std::int64_t timeMs) {
        return timeMs >= 0 && timeMs < EndOfTime;
    }
    // The id of the sequence-th frame at timeMs (a keyable time).
    static constexpr std::int64_t of(std::int64_t timeMs, std::int64_t sequence) {
        return timeMs << SequenceBits | sequence;
    }
    // The first id at timeMs or later: [firstAt(a), firstAt(b)) are the ids
    // of the times [a, b). Times before 1970 give 0, times past the end the
    // end.
    static constexpr std::int64_t firstAt(std::int64_t timeMs) {
        return timeMs < 0 ? 0 : timeMs >= EndOfTime ? INT64_MAX : timeMs << SequenceBits;
    }
    static constexpr std::int64_t timeOf(std::int64_t id) { return id >> SequenceBits; }
    static constexpr std::int64_t sequenceOf(std::int64_t id) {
        return id & (SequencesPerMillisecond - 1);
    }
};

} // namespace vantorel::archive
