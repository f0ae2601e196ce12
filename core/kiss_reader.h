// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a KISS log: unwraps every frame, keeps the current timestamp, lists
// every data frame as a hex-dump line and hands it to the packet decoder.
//
// A log is a plain byte stream. FEND (0xC0) delimits frames: every FEND ends
// the frame in progress and opens the next, and bytes before the first FEND
// are skipped. Inside a frame FESC (0xDB) escapes the next byte: FESC TFEND
// (0xDC) stands for 0xC0, FESC TFESC (0xDD) for 0xDB, and FESC before any other
// byte is dropped. Position 1 of a frame is the KISS command byte: 9 marks a
// station timestamp frame, anything else a data frame. Each data frame gives
// one line "timestamp | frameCount | AB CD ..." listing positions 18.. (the
// AX.25 information field) before it is decoded; the timestamp's control
// characters show as "?" there (shown_text.h), so a line stays one line.
//
// Every reading also counts what the framing met (reading_report.h): the
// counts cost a few comparisons per frame, nothing per byte.
#pragma once

#include "frame_buffer.h"
#include "kiss_encoder.h"
#include "packet_decoder.h"
#include "reading_report.h"
#include "timestamp_text.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vantorel::core {

class ReaderListener;
class TelemetryStore;

class KissReader final {
public:
    // For a listener that keeps frames (a live recording), a frame is cut after
    // this many positions, so that a frame that never ends holds bounded
    // memory. The frame is then the cut one throughout: it is recorded, listed
    // and decoded with these positions alone, so what is shown is what the
    // recording reads back, and the listener is told (ReceivedFrame::truncated).
    // A reading for any other listener counts every position of every frame.
    static constexpr std::int64_t MaxFrameSize = std::int64_t{1} << 20;

    KissReader(TelemetryStore& store, ReaderListener& listener);

    // Reads the file at path (the program's CurrentFile) to its end, or until the
    // listener asks to stop (which is no failure). An empty path returns at once
    // without calling the listener. Returns false when the file could not be
    // opened or read; errorString() then says why, and the frames before a read
    // error stay read. fileFinished is called once in every case but the empty
    // path.
    bool readKissFile(const std::string& path);

    // Reads an open stream (standard input, a pipe, a connection) to its end
    // exactly as readKissFile reads a file; fd is not closed. Bytes are read as
    // they arrive, so a live stream is decoded while it runs.
    bool readKissStream(int fd);

    // Reads an in-memory log exactly as a file of those bytes (fileFinished included).
    void readKissBytes(std::span<const std::uint8_t> bytes);

    // The reading above, for bytes that arrive in pieces (a connection, a serial
    // line). beginStream starts fresh framing and a zeroed report: bytes before
    // the stream's first FEND are skipped. feed takes the next piece, of any
    // size and split anywhere (an escape may straddle two pieces), calling the
    // listener as a file reading does; it returns false once the listener asked
    // to stop, and takes no more bytes after that. endStream finishes a frame
    // the stream cut off as the end of a file does (unless a stop was asked
    // for) and completes the report; it does not call fileFinished.
    void beginStream();
    bool feed(std::span<const std::uint8_t> bytes);
    void endStream();

    // A frame of these that is neither a KISS data frame, nor a timestamp
    // frame, nor a packet of a known type is stray bytes between two FENDs:
    // the report counts it as bytes outside frames, not as a frame.
    static constexpr bool isStrayFrame(std::uint8_t command, std::uint8_t packetType) {
        return !kiss::isDataCommand(command) && command != kiss::TimestampCommand &&
               !PacketDecoder::isKnownPacketType(packetType);
    }

    const std::string& errorString() const { return m_errorString; }
    // What the framing met in the latest reading, up to where it ended (the
    // end of the input, a stop request or a read error). All zero after a
    // file that could not be opened.
    const ReadingReport& report() const { return m_report; }

private:
    bool readDescriptor(int fd);
    // Completes the report of the reading so far.
    void completeReport();
    // Completes the report and tells the listener the file is done.
    void finishReading();
    // Hands the frame just finished to the listener's frameReceived, then
    // takes the timestamp the listener put before it, if any.
    void reportFrame(std::int64_t positions);
    // Acts on a timestamp frame (command byte first) as if it had been read at
    // this point of the stream, without a hex-dump line; counted in the report
    // as a frame read. Frames of any other command are ignored.
    void takeTimestampFrame(std::span<const std::uint8_t> frame);
    std::int64_t droppedRecords() const;
    // Feeds the next piece of the file; false once the listener asked to stop.
    bool consume(const std::uint8_t* p, const std::uint8_t* end);
    // Stores bytes up to the next FEND or FESC (or end) and returns where it stopped.
    const std::uint8_t* storeOrdinaryBytes(const std::uint8_t* p, const std::uint8_t* end);
    // Counts the bytes of a frame beyond the stored positions up to the next
    // FEND or FESC (or end), keeping them for frameReceived when wanted.
    const std::uint8_t* countLongFrameBytes(const std::uint8_t* p, const std::uint8_t* end);
    void storeByte(std::uint8_t byte);
    // storeByte for the byte after a FESC, which may lie beyond the stored positions.
    void storeEscapedByte(std::uint8_t byte);
    // Ends the frame in progress at the position after its last byte; false
    // once the listener asked to stop.
    bool finishFrame();
    // The same for a frame the end of the input cut off.
    void finishCutOffFrame();
    // The rest of finishFrame for every frame but a usual data frame to a
    // listener that does not want frames (timestamp, unusual, hooked): kept out
    // of line so the usual way stays short.
    [[gnu::noinline]] void takeFrameAside();
    // Counts a frame that is empty, too long or not a KISS data frame.
    void countUnusualFrame(std::int64_t positions, std::uint8_t command);
    void readTimestamp(const FrameBuffer& frame);
    // Keeps bytes beyond FrameBuffer's positions for frameReceived, up to
    // MaxFrameSize positions in all, and takes them as the frame's positions;
    // the bytes beyond are dropped and the frame marked as cut.
    void keepLongFrameBytes(const std::uint8_t* p, const std::uint8_t* end);
    void emitHexDumpLine();
    bool yieldAndContinue();

    TelemetryStore& m_store;
    ReaderListener& m_listener;
    PacketDecoder m_decoder;
    FrameBuffer m_frame;
    // Field 0 of the latest valid timestamp frame; carried from file to file.
    TimestampText m_currentTimestamp;
    std::string m_errorString;
    ReadingReport m_report;
    // The store's dropped records and the decoder's unknown packets when the
    // reading began, and the frames of this reading that the decoder counted
    // as unknown packets but the report tells otherwise (empty, stray).
    std::int64_t m_droppedBefore = 0;
    std::int64_t m_unknownBefore = 0;
    std::int64_t m_notUnknown = 0;

    // Framing state, fresh for every file.
    bool m_inFrame = false;
    bool m_escape = false;
    bool m_wantsHexDumpLines = true;
    bool m_wantsFrames = false;
    // A frame of 1..m_usualLimit positions may take finishFrame's short way:
    // the stored positions, or none for a listener that wants every frame.
    std::uint64_t m_usualLimit = FrameBuffer::Size - 1;
    // The listener asked to stop; feed takes nothing more until beginStream.
    bool m_stopped = false;
    // Positions of the frame in progress so far (its bytes after unescaping).
    std::int64_t m_positions = 0;
    // A FESC takes no position, yet makes the frame in progress a frame.
    bool m_frameHasFesc = false;
    // The frame in progress has lost bytes beyond MaxFrameSize positions.
    bool m_frameTruncated = false;
    // Where the frame in progress began (just after its opening FEND) when
    // that lies in the piece being fed, else nullptr; and, while it is handed
    // on, where it ended (its closing FEND). A listener that keeps frames gets
    // the bytes between as they came.
    const std::uint8_t* m_frameStart = nullptr;
    const std::uint8_t* m_frameEnd = nullptr;

    // The hex-dump line is built here; the "timestamp | " prefix is rewritten
    // only when the timestamp changes.
    std::string m_line;
    std::size_t m_linePrefixSize = 0;
    bool m_linePrefixValid = false;

    std::vector<std::uint8_t> m_chunk;
    // For a listener that wants frames: the positions beyond FrameBuffer's (up to
    // MaxFrameSize in all), and the whole frame put together from both.
    std::vector<std::uint8_t> m_longFrameTail;
    std::vector<std::uint8_t> m_wholeFrame;
};

} // namespace vantorel::core
