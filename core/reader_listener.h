// SPDX-License-Identifier: GPL-3.0-or-later
// What the KISS reader and the packet decoder need of whoever shows their
// results: the main window implements it, and so does the headless decoder.
// The core never talks to a window in any other way.
#pragma once

#include "channel_catalogue.h"
#include "received_frame.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace vantorel::core {

class ReaderListener {
public:
    virtual ~ReaderListener() = default;

    // A timestamp frame whose text contains "UTC" set the current timestamp.
    // The text is as the frame holds it: show it as shownText() gives it.
    virtual void showTimestamp(std::string_view timestamp) = 0;
    // One line per data frame, before the frame is decoded: timestamp, " | ",
    // frame count, " | ", hex part. 8-bit text without control characters; the
    // view is valid during the call.
    virtual void addHexDumpLine(std::string_view line) = 0;
    // A data frame was stored as the record in slot of group's table (the
    // slot its count now names). Frames that store nothing are not reported.
    virtual void recordStored(ChannelGroup group, int slot) = 0;
    // After every frame and every run of skipped bytes: let the user interface
    // breathe. The store is consistent whenever this is called.
    virtual void yieldToEvents() = 0;
    // Once per file, also when it could not be opened.
    virtual void fileFinished() = 0;

    // Asked after every yieldToEvents: true ends the reading after that frame.
    virtual bool stopRequested() const { return false; }
    // A listener that discards the hex dump spares the reader building its lines.
    virtual bool wantsHexDumpLines() const { return true; }

    // Every frame the reader takes (data, timestamp, unusual, a cut-off one, a
    // lone FESC as an empty frame), unescaped from its command byte on, every
    // position included, before the reader acts on it. Called only for a
    // listener whose wantsFrames() is true when a stream begins, so reading a
    // file pays nothing for it. The views are valid during the call.
    virtual void frameReceived(const ReceivedFrame& frame) { static_cast<void>(frame); }
    virtual bool wantsFrames() const { return false; }
    // Asked right after frameReceived: a timestamp frame (command byte first)
    // that the listener put before that frame, or none. The reader takes it
    // first, as if it had been read just before the frame, so a listener that
    // records what arrives and stamps it with the station's time has the frame
    // shown with the timestamp its recording gives back. Valid until the next
    // frameReceived.
    virtual std::span<const std::uint8_t> timestampBefore() const { return {}; }

protected:
    ReaderListener() = default;
    ReaderListener(const ReaderListener&) = default;
    ReaderListener& operator=(const ReaderListener&) = default;
};

} // namespace vantorel::core
