// SPDX-License-Identifier: GPL-3.0-or-later
// KISS framing as this reader applies it.
//
//   FEND  0xC0  ends the frame in progress and opens the next one. Bytes before
//               the first FEND of a file are skipped; a FEND with no byte since
//               the previous one opens a frame but delivers none, so shared
//               FENDs, runs of FENDs and stray bytes between frames cost nothing.
//               A lone FESC is a byte all the same: it gives a frame of no
//               positions (frameCount 1).
//   FESC  0xDB  escapes the next byte and takes no position itself:
//               FESC TFEND (0xDC) stores 0xC0, FESC TFESC (0xDD) stores 0xDB,
//               FESC and any other byte stores that byte. A FESC right before a
//               FEND is dropped; the next frame starts unescaped.
//   TFEND/TFESC without a FESC before them are ordinary bytes.
//
// Unescaped bytes take positions 1, 2, ... of FrameBuffer; frameCount is the
// position after the last byte (where the closing FEND sits). Positions above
// 255 are counted but not stored. A frame cut off by the end of the file is
// finished with the bytes read, frameCount one beyond the last of them.
//
// The file is read in large chunks, and the bytes between FENDs and FESCs are
// found and copied sixteen at a time. FrameBuffer is not zeroed per frame: every
// reader of it stops before frameCount, and everything before that position
// belongs to the current frame.
#include "kiss_reader.h"

#include "channel_catalogue.h"
#include "kiss_encoder.h"
#include "reader_listener.h"
#include "shown_text.h"
#include "telemetry_store.h"
#include "timestamp_frame.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vantorel::core {
namespace {

constexpr std::size_t ChunkSize = std::size_t{1} << 20;
// The hex dump lists the information field.
constexpr std::int64_t FirstHexPosition = InformationFieldPosition;
constexpr std::int64_t LastStoredPosition = FrameBuffer::Size - 1;
// Room for " | " + a 64-bit frameCount + " | " + every stored information byte,
// plus one spare byte because hex digits are written four bytes at a time.
constexpr std::size_t LineTailCapacity =
    3 + 20 + 3 + 3 * (FrameBuffer::Size - FirstHexPosition) + 1;

// "AB " for every byte value, padded to four bytes so that a byte's text is one
// 32-bit copy; the next byte's text overwrites the pad.
constexpr std::array<std::array<char, 4>, 256> HexTable = [] {
    constexpr char Digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 4>, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        table[i] = {Digits[i >> 4], Digits[i & 0xF], ' ', ' '};
    }
    return table;
}();

constexpr std::uint8_t unescaped(std::uint8_t byte) {
    return byte == kiss::Tfend ? kiss::Fend : byte == kiss::Tfesc ? kiss::Fesc : byte;
}

#if defined(__SSE2__)
// Loads the sixteen bytes at p into block; bit i of the result is set when
// byte i is a FEND or a FESC.
unsigned specialBytes(const std::uint8_t* p, __m128i& block) {
    std::memcpy(&block, p, sizeof block);
    const __m128i fend = _mm_set1_epi8(static_cast<char>(kiss::Fend));
    const __m128i fesc = _mm_set1_epi8(static_cast<char>(kiss::Fesc));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, fend), _mm_cmpeq_epi8(block, fesc))));
}
#endif

} // namespace

KissReader::KissReader(TelemetryStore& store, ReaderListener& listener)
    : m_store(store)
    , m_listener(listener)
    , m_decoder(store, listener) {
}

bool KissReader::readKissFile(const std::string& path) {
    m_errorString.clear();
    if (path.empty()) {
        return true;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_errorString = std::strerror(errno);
        m_report = {};
        m_listener.fileFinished();
        return false;
    }
    const bool ok = readDescriptor(fd);
    ::close(fd);
    return ok;
}

bool KissReader::readKissStream(int fd) {
    m_errorString.clear();
    return readDescriptor(fd);
}

bool KissReader::readDescriptor(int fd) {
    m_chunk.resize(ChunkSize);
    beginStream();
    for (;;) {
        const ssize_t got = ::read(fd, m_chunk.data(), m_chunk.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // The frames read so far stay; a frame the error cut off is not guessed at.
            m_errorString = std::strerror(errno);
            finishReading();
            return false;
        }
        if (got == 0) {
            break;
        }
        if (!feed({m_chunk.data(), static_cast<std::size_t>(got)})) {
            break;
        }
    }
    endStream();
    m_listener.fileFinished();
    return true;
}

void KissReader::readKissBytes(std::span<const std::uint8_t> bytes) {
    beginStream();
    feed(bytes);
    endStream();
    m_listener.fileFinished();
}

void KissReader::beginStream() {
    m_wantsHexDumpLines = m_listener.wantsHexDumpLines();
    m_wantsFrames = m_listener.wantsFrames();
    m_usualLimit = m_wantsFrames ? 0 : static_cast<std::uint64_t>(LastStoredPosition);
    m_stopped = false;
    m_inFrame = false;
    m_escape = false;
    m_frameHasFesc = false;
    m_frameTruncated = false;
    m_positions = 0;
    m_longFrameTail.clear();
    m_report = {};
    m_droppedBefore = droppedRecords();
    m_unknownBefore = m_decoder.unknownPacketCount();
    m_notUnknown = 0;
}

bool KissReader::feed(std::span<const std::uint8_t> bytes) {
    if (m_stopped) {
        return false;
    }
    // A frame in progress began in an earlier piece, unless nothing of it
    // has come yet.
    const bool frameUnbegun = m_inFrame && m_positions == 0 && !m_frameHasFesc;
    m_frameStart = frameUnbegun ? bytes.data() : nullptr;
    m_stopped = !consume(bytes.data(), bytes.data() + bytes.size());
    m_frameStart = nullptr;
    return !m_stopped;
}

void KissReader::endStream() {
    if (!m_stopped && m_inFrame && (m_positions > 0 || m_frameHasFesc)) {
        finishCutOffFrame();
    }
    // The next stream, if fed without beginStream, starts outside frames.
    m_inFrame = false;
    m_escape = false;
    m_frameHasFesc = false;
    m_frameTruncated = false;
    m_positions = 0;
    m_longFrameTail.clear();
    completeReport();
}

void KissReader::takeTimestampFrame(std::span<const std::uint8_t> frame) {
    if (frame.empty() || frame.front() != kiss::TimestampCommand) {
        return;
    }
    // A frame of its own: the frame in progress stays untouched in m_frame.
    FrameBuffer stamp;
    const std::size_t stored = std::min(frame.size(), static_cast<std::size_t>(LastStoredPosition));
    std::copy_n(frame.begin(), stored, stamp.bytes.begin() + 1);
    const auto positions = static_cast<std::int64_t>(frame.size());
    stamp.frameCount = positions + 1;
    ++m_report.frames;
    m_report.framesTooLong += positions > LastStoredPosition;
    readTimestamp(stamp);
}

void KissReader::completeReport() {
    m_report.droppedAtCapacity = droppedRecords() - m_droppedBefore;
    m_report.unknownPacketTypes = m_decoder.unknownPacketCount() - m_unknownBefore - m_notUnknown;
}

void KissReader::finishReading() {
    completeReport();
    m_listener.fileFinished();
}

std::int64_t KissReader::droppedRecords() const {
    return m_store.droppedCount(ChannelGroup::Eps) + m_store.droppedCount(ChannelGroup::Radio) +
           m_store.droppedCount(ChannelGroup::Status);
}

bool KissReader::consume(const std::uint8_t* p, const std::uint8_t* end) {
    m_report.bytes += end - p;
    while (p < end) {
        if (!m_inFrame) {
            // Skipped bytes before the file's first FEND.
            const auto* fend = static_cast<const std::uint8_t*>(
                std::memchr(p, kiss::Fend, static_cast<std::size_t>(end - p)));
            m_report.bytesOutsideFrames += (fend == nullptr ? end : fend) - p;
            if (fend == nullptr) {
                return yieldAndContinue();
            }
            const bool skipped = fend != p;
            p = fend + 1;
            m_inFrame = true;
            m_frameStart = p;
            if (skipped && !yieldAndContinue()) {
                return false;
            }
            continue;
        }
        if (m_escape) {
            // A FEND after FESC still ends the frame; the FESC is dropped.
            m_escape = false;
            if (*p != kiss::Tfend && *p != kiss::Tfesc) {
                ++m_report.badEscapes;
            }
            if (*p != kiss::Fend) {
                storeEscapedByte(unescaped(*p++));
            }
            continue;
        }
        p = storeOrdinaryBytes(p, end);
        if (p == end) {
            return true;
        }
        if (*p++ == kiss::Fesc) {
            m_escape = true;
            m_frameHasFesc = true;
            continue;
        }
        if (m_positions > 0 || m_frameHasFesc) {
            m_frameEnd = p - 1;
            if (!finishFrame()) {
                return false;
            }
        }
        m_frameStart = p;
    }
    return true;
}

const std::uint8_t* KissReader::storeOrdinaryBytes(const std::uint8_t* p, const std::uint8_t* end) {
#if defined(__SSE2__)
    // Sixteen bytes at a time: find the first FEND or FESC among them and store
    // the whole block; bytes after the special one land beyond the frame's
    // positions, where nobody reads them.
    std::int64_t positions = m_positions;
    while (end - p >= 16 && positions + 16 <= LastStoredPosition) {
        __m128i block;
        const unsigned special = specialBytes(p, block);
        std::memcpy(m_frame.bytes.data() + positions + 1, &block, sizeof block);
        if (special != 0) {
            const int ordinary = std::countr_zero(special);
            m_positions = positions + ordinary;
            return p + ordinary;
        }
        positions += 16;
        p += 16;
    }
    m_positions = positions;
#endif
    // The last stored positions one by one; beyond them the bytes are only counted.
    while (p < end && m_positions < LastStoredPosition && *p != kiss::Fend && *p != kiss::Fesc) {
        storeByte(*p++);
    }
    if (m_positions >= LastStoredPosition) {
        return countLongFrameBytes(p, end);
    }
    return p;
}

const std::uint8_t* KissReader::countLongFrameBytes(const std::uint8_t* p,
                                                    const std::uint8_t* end) {
    const std::uint8_t* const start = p;
    bool found = false;
#if defined(__SSE2__)
    while (end - p >= 16) {
        __m128i block;
        const unsigned special = specialBytes(p, block);
        if (special != 0) {
            p += std::countr_zero(special);
            found = true;
            break;
        }
        p += 16;
    }
#endif
    while (!found && p < end && *p != kiss::Fend && *p != kiss::Fesc) {
        ++p;
    }
    if (m_wantsFrames) {
        keepLongFrameBytes(start, p);
    } else {
        m_positions += p - start;
    }
    return p;
}

void KissReader::storeByte(std::uint8_t byte) {
    ++m_positions;
    if (m_positions <= LastStoredPosition) {
        m_frame.bytes[static_cast<std::size_t>(m_positions)] = byte;
    }
}

void KissReader::storeEscapedByte(std::uint8_t byte) {
    if (m_positions >= LastStoredPosition && m_wantsFrames) [[unlikely]] {
        keepLongFrameBytes(&byte, &byte + 1);
        return;
    }
    storeByte(byte);
}

void KissReader::keepLongFrameBytes(const std::uint8_t* p, const std::uint8_t* end) {
    const auto room = static_cast<std::size_t>(MaxFrameSize - m_positions);
    const std::size_t kept = std::min(room, static_cast<std::size_t>(end - p));
    m_longFrameTail.insert(m_longFrameTail.end(), p, p + kept);
    m_positions += static_cast<std::int64_t>(kept);
    m_frameTruncated = m_frameTruncated || p + kept != end;
}

void KissReader::reportFrame(std::int64_t positions) {
    ReceivedFrame frame;
    // The bytes that came hold the whole frame, not the cut one.
    if (m_frameStart != nullptr && !m_frameTruncated) {
        frame.asReceived = {m_frameStart, m_frameEnd};
    }
    frame.truncated = m_frameTruncated;
    if (positions <= LastStoredPosition) {
        frame.bytes = {m_frame.bytes.data() + 1, static_cast<std::size_t>(positions)};
    } else {
        m_wholeFrame.assign(m_frame.bytes.begin() + 1, m_frame.bytes.end());
        m_wholeFrame.insert(m_wholeFrame.end(), m_longFrameTail.begin(), m_longFrameTail.end());
        m_longFrameTail.clear();
        frame.bytes = m_wholeFrame;
    }
    m_listener.frameReceived(frame);
    if (const std::span<const std::uint8_t> stamp = m_listener.timestampBefore(); !stamp.empty()) {
        takeTimestampFrame(stamp);
    }
}

bool KissReader::finishFrame() {
    const std::int64_t positions = m_positions;
    m_frame.frameCount = positions + 1;
    m_positions = 0;
    m_frameHasFesc = false;
    // Counted before the frame is handed on, so nothing of it has to outlive
    // those calls. One test for the usual data frame: positions 1..m_usualLimit
    // and command 0 (a listener that wants every frame sets the limit to 0, so
    // every frame takes the other way, as timestamp and unusual frames do).
    ++m_report.frames;
    if (static_cast<std::uint64_t>(positions - 1) < m_usualLimit &&
        kiss::isDataCommand(m_frame.bytes[1])) [[likely]] {
        if (m_wantsHexDumpLines) {
            emitHexDumpLine();
        }
        m_decoder.decodePacket(m_frame, m_currentTimestamp);
        return yieldAndContinue();
    }
    takeFrameAside();
    return yieldAndContinue();
}

void KissReader::finishCutOffFrame() {
    m_frameStart = nullptr;
    const std::int64_t frames = m_report.frames;
    finishFrame();
    // Stray bytes at the end are outside frames, not a frame cut off.
    m_report.framesCutOff += m_report.frames - frames;
}

void KissReader::takeFrameAside() {
    const std::int64_t positions = m_frame.frameCount - 1;
    const std::uint8_t command = m_frame.at(1);
    if (m_wantsFrames) {
        reportFrame(positions);
        m_frameTruncated = false;
    }
    if (static_cast<std::uint64_t>(positions - 1) >= LastStoredPosition ||
        !kiss::isDataCommand(command)) {
        countUnusualFrame(positions, command);
    }
    if (command == kiss::TimestampCommand) {
        readTimestamp(m_frame);
    } else {
        if (m_wantsHexDumpLines) {
            emitHexDumpLine();
        }
        m_decoder.decodePacket(m_frame, m_currentTimestamp);
    }
}

void KissReader::countUnusualFrame(std::int64_t positions, std::uint8_t command) {
    if (positions == 0) {
        ++m_report.emptyFrames;
        ++m_notUnknown;
        return;
    }
    if (isStrayFrame(command, m_frame.at(PacketTypePosition))) [[unlikely]] {
        // Neither a KISS frame nor a packet: stray bytes between two FENDs.
        --m_report.frames;
        m_report.bytesOutsideFrames += positions;
        ++m_notUnknown;
        return;
    }
    m_report.framesTooLong += positions > LastStoredPosition;
}

void KissReader::readTimestamp(const FrameBuffer& frame) {
    m_linePrefixValid = false;
    if (auto timestamp = timestampFromFrame(frame)) {
        m_currentTimestamp = TimestampText(std::move(*timestamp));
        m_listener.showTimestamp(m_currentTimestamp.view());
    } else {
        m_currentTimestamp = TimestampText();
    }
}

void KissReader::emitHexDumpLine() {
    if (!m_linePrefixValid) {
        m_line.clear();
        appendShownText(m_line, m_currentTimestamp.view());
        m_linePrefixSize = m_line.size();
        m_line.resize(m_linePrefixSize + LineTailCapacity);
        m_linePrefixValid = true;
    }
    char* const begin = m_line.data();
    char* const capacityEnd = begin + m_line.size();
    char* out = begin + m_linePrefixSize;
    out = std::copy_n(" | ", 3, out);
    out = std::to_chars(out, capacityEnd, m_frame.frameCount).ptr;
    out = std::copy_n(" | ", 3, out);
    const std::int64_t last = std::min(m_frame.frameCount - 1, LastStoredPosition);
    for (std::int64_t i = FirstHexPosition; i <= last; ++i) {
        std::memcpy(out, HexTable[m_frame.bytes[static_cast<std::size_t>(i)]].data(), 4);
        out += 3;
    }
    m_listener.addHexDumpLine(std::string_view(begin, static_cast<std::size_t>(out - begin)));
}

bool KissReader::yieldAndContinue() {
    m_listener.yieldToEvents();
    return !m_listener.stopRequested();
}

} // namespace vantorel::core
