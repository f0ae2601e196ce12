// SPDX-License-Identifier: GPL-3.0-or-later
// What the framing met in one reading of a log: the faults a recording can
// have, counted so that a damaged log, or a file that is no log at all, is
// named instead of only being survived.
//
// A reading is one file or one stream, from its first byte to its end. The
// counts follow the reader's framing rules (kiss_reader.cpp), where every FEND
// ends the frame in progress and opens the next: bytes between two frames
// therefore arrive as a frame of their own. Such a "frame" that is neither a
// KISS data frame (command byte 0x00, or 0x10.. 0xF0 for ports 1..15), nor a
// timestamp frame, nor a packet of a known type is counted as bytes outside
// frames, as are the bytes before the first FEND. A file of another format
// (a picture, say) thus shows most of its bytes outside frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantorel::core {

struct ReadingReport {
    // Every byte read, and every frame (timestamp and data frames, empty ones
    // included; not the stray ones).
    std::int64_t bytes = 0;
    std::int64_t frames = 0;

    // Bytes before the first FEND, and the positions of stray "frames" (see
    // above). Those are still listed and handed to the decoder; they are only
    // not counted as frames.
    std::int64_t bytesOutsideFrames = 0;
    // A FESC followed by a byte other than TFEND or TFESC (a FEND included).
    std::int64_t badEscapes = 0;
    // A frame that the end of the file or connection cut off before its
    // closing FEND (it is still read with the bytes it has).
    std::int64_t framesCutOff = 0;
    // Frames of more than the 255 positions the decoder reads.
    std::int64_t framesTooLong = 0;
    // Frames without a single position (a lone FESC between two FENDs).
    std::int64_t emptyFrames = 0;
    // Data frames whose packet type is none of EPS, Radio and Status.
    std::int64_t unknownPacketTypes = 0;
    // Records not stored because their table was full.
    std::int64_t droppedAtCapacity = 0;

    // Adds other's counts, for a reading of several streams in turn (the
    // connections of a live session).
    ReadingReport& operator+=(const ReadingReport& other);

    // Anything at all worth telling the user.
    bool anythingMet() const;
    // False for a file without a single frame, or with more than half of its
    // bytes outside frames: whatever it is, it is not a KISS log.
    bool looksLikeKissLog() const;
};

// What was met, briefly: "3 bytes outside frames, 1 frame cut off", or "does
// not look like a KISS log (...)". Empty when nothing was met.
std::string readingFindings(const ReadingReport& report);

// One line for a status line or a log: name, ": " and the findings ("pass.kss:
// 3 bytes outside frames, 1 frame cut off"). Empty when nothing was met.
std::string readingSummary(std::string_view name, const ReadingReport& report);

// Every count, one per line after a heading line, for a tooltip or a log.
std::string readingReportText(std::string_view name, const ReadingReport& report);

} // namespace vantorel::core
