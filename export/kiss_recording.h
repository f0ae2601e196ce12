// SPDX-License-Identifier: GPL-3.0-or-later
// The log of a live reception: every frame received, written as a KISS log that
// the reader reads back to the same hex-dump lines and records.
//
// Each frame is written FEND, its bytes with FEND as FESC TFEND and FESC as
// FESC TFESC, FEND; the frame's first byte is its KISS command byte. A frame of
// no bytes at all (the reader makes one of a lone FESC) is written FEND FESC
// FEND, the one form the reader reads back as such a frame. A frame whose bytes
// as they came are at hand is written FEND, those bytes, FEND instead.
//
// A TNC that sends no timestamp frames of its own gets the station's: before
// the first data frame of each new second of the clock, a timestamp frame
// (command 9) with the text "YYYY-MM-DD HH:MM:SS UTC". Once the TNC has sent a
// timestamp frame (command 9) of its own, its frames alone give the time, and
// none of the station's are added.
//
// Durability: each frame goes to the file with one write as it is recorded (a
// burst that arrived in one piece: with one write once the piece is taken), so
// a crash of the program loses at most the piece in hand; the file's data is synced to disk
// when a second or more has passed since the last sync, at the next record()
// or syncIfDue(), which a live session calls once a second. A power cut thus
// loses at most the last second, and a frame cut off at the end of the file is
// finished by the reader like any cut-off last frame, so every complete frame
// before it reads back. Syncing every frame instead would cost a disk flush per
// frame, which a TNC flushing thousands of frames at once cannot afford.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vantorel::exports {

// "vantorel-20261213-041000.kss": the default name of a recording started at
// time, in UTC. Two recordings started within one second would want the same
// name: number 2 and up gives "vantorel-20261213-041000-2.kss" and so on.
std::string recordingFileName(std::chrono::system_clock::time_point time, int number = 1);
inline constexpr int MaximumRecordingNameNumber = 99;

class KissRecording final {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    explicit KissRecording(Clock clock = &std::chrono::system_clock::now);
    // Closes the file, syncing it.
    ~KissRecording();
    KissRecording(const KissRecording&) = delete;
    KissRecording& operator=(const KissRecording&) = delete;
    KissRecording(KissRecording&&) = delete;
    KissRecording& operator=(KissRecording&&) = delete;

    // Creates the file; an existing file is never opened or replaced. False
    // with errorString() when it cannot be created.
    bool open(const std::string& path);
    // Creates the recording in folder ("" is the current folder) under the
    // first of the names recordingFileName(time, 1..MaximumRecordingNameNumber)
    // that no file has; path() names it. False with errorString() when none
    // can be created.
    bool openNew(const std::string& folder, std::chrono::system_clock::time_point time);

    // Records one received frame: its bytes after unescaping, KISS command byte
    // first, without the FENDs. When asReceived holds the bytes that came
    // between the frame's FENDs, those are written as they are: the same frame
    // to the reader, for a copy instead of escaping every byte anew. False with
    // errorString() when the file cannot take it; the recording then stays
    // failed and records nothing more.
    bool record(std::span<const std::uint8_t> frame, std::span<const std::uint8_t> asReceived = {});
    // The station timestamp frame that the last record() wrote before its
    // frame, command byte first; empty when it wrote none. A live session shows
    // it as if the TNC had sent it, so that the frames shown are the frames
    // that read back.
    const std::vector<std::uint8_t>& stationStamp() const { return m_stationStamp; }

    // Between these, recorded frames are collected and written with one
    // write at endBatch() (or close()), for a burst that arrived in one piece:
    // one system call per frame would cost more than the rest of a frame's
    // way. They arrived together, so the clock is read once, at beginBatch().
    // endBatch() is false with errorString() when the write fails.
    void beginBatch();
    bool endBatch();
    // Syncs the file when a second or more has passed since the last sync and
    // something was written since.
    bool syncIfDue();
    // Syncs and closes the file. False with errorString() when the last data
    // could not be written.
    bool close();

    bool isOpen() const { return m_fd >= 0; }
    bool failed() const { return !m_errorString.empty(); }
    const std::string& path() const { return m_path; }
    const std::string& errorString() const { return m_errorString; }

private:
    // Creates the file at path; 0, or the errno of the failure.
    int create(const std::string& path);
    bool writeAll(std::string_view bytes);
    bool writePending();
    bool sync();
    void fail(int errorNumber);

    Clock m_clock;
    std::string m_path;
    std::string m_errorString;
    std::string m_pending;
    std::vector<std::uint8_t> m_stationStamp;
    std::chrono::system_clock::time_point m_lastSync;
    std::chrono::system_clock::time_point m_batchTime;
    // The second of the last station timestamp, counted from 1970.
    std::chrono::seconds m_stampedSecond{-1};
    int m_fd = -1;
    bool m_unsynced = false;
    bool m_tncSendsTimestamps = false;
    bool m_batching = false;
};

} // namespace vantorel::exports
