// What the KISS reader and the packet decoder need of whoever shows their
// results: the main window implements it, and so does the headless decoder.
// The core never talks to a window in any other way.
#pragma once

#include <string_view>

namespace vantorel::core {

class ReaderListener {
public:
    virtual ~ReaderListener() = default;

    // A timestamp frame whose text contains "UTC" set the current timestamp.
    virtual void ShowTimestamp(std::string_view timestamp) = 0;
    // One line per data frame, before the frame is decoded: timestamp, " | ",
    // frame count, " | ", hex part. 8-bit text; the view is valid during the call.
    virtual void AddHexDumpLine(std::string_view line) = 0;
    // The record counts text, once at the end of every data frame.
    virtual void ShowCounts(std::string_view countsText) = 0;
    // After every frame and every run of skipped bytes: let the user interface
    // breathe. The store is consistent whenever this is called.
    virtual void YieldToEvents() = 0;
    // Once per file, also when it could not be opened.
    virtual void FileFinished() = 0;

    // A message for the user (the window shows it as a message box).
    virtual void ShowMessage(std::string_view text) { static_cast<void>(text); }
    // Asked after every YieldToEvents: true ends the reading after that frame.
    virtual bool StopRequested() const { return false; }
    // A listener that discards the hex dump spares the reader building its lines.
    virtual bool WantsHexDumpLines() const { return true; }

protected:
    ReaderListener() = default;
    ReaderListener(const ReaderListener&) = default;
    ReaderListener& operator=(const ReaderListener&) = default;
};

} // namespace vantorel::core
