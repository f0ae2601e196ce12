// Reads a KISS log: unwraps every frame, keeps the current timestamp, lists
// every data frame as a hex-dump line and hands it to the packet decoder.
//
// (Full framing and escape rules are documented beside the implementation.)
#pragma once

#include "frame_buffer.h"

#include <cstdint>
#include <span>
#include <string>

namespace vantorel::core {

class ReaderListener;
class TelemetryStore;

class KissReader final {
public:
    KissReader(TelemetryStore& store, ReaderListener& listener);

    // Reads the file at path (the program's CurrentFile) to its end, or until the
    // listener asks to stop. An empty path returns at once without calling the
    // listener. Returns false when the file could not be opened or read;
    // lastError() then says why. FileFinished is called in either case.
    bool ReadKissFile(const std::string& path);

    // Reads an in-memory log exactly as a file of those bytes (FileFinished included).
    void ReadKissBytes(std::span<const std::uint8_t> bytes);

    // Field 0 of the latest valid timestamp frame; carried from file to file.
    const std::string& CurrentTimestamp() const { return m_currentTimestamp; }
    const std::string& lastError() const { return m_lastError; }

private:
    TelemetryStore& m_store;
    ReaderListener& m_listener;
    FrameBuffer m_frame;
    std::string m_currentTimestamp;
    std::string m_lastError;
};

} // namespace vantorel::core
