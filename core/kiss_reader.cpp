// KISS framing as this reader applies it.
//
//   FEND  0xC0  ends the frame in progress and opens the next one. Bytes before
//               the first FEND of a file are skipped; a FEND with no byte since
//               the previous one opens a frame but delivers none, so shared
//               FENDs, runs of FENDs and stray bytes between frames cost nothing.
//   FESC  0xDB  escapes the next byte and takes no position itself:
//               FESC TFEND (0xDC) stores 0xC0, FESC TFESC (0xDD) stores 0xDB,
//               FESC and any other byte stores that byte. A FESC right before a
//               FEND is dropped; the next frame starts unescaped.
//   TFEND/TFESC without a FESC before them are ordinary bytes.
//
// Unescaped bytes take positions 1, 2, ... of FrameBuffer; FrameCount is the
// position after the last byte (where the closing FEND sits). Positions above
// 255 are counted but not stored. A frame cut off by the end of the file is
// finished with the bytes read, FrameCount one beyond the last of them.
//
// The file is read in large chunks and scanned with memchr for the next FEND and
// FESC, so the bytes between them are copied as runs. FrameBuffer is not zeroed
// per frame: every reader of it stops before FrameCount, and everything before
// that position belongs to the current frame.
#include "kiss_reader.h"

#include "kiss_encoder.h"
#include "reader_listener.h"
#include "timestamp_frame.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vantorel::core {
namespace {

constexpr std::size_t ChunkSize = std::size_t{1} << 20;
constexpr std::int64_t FirstHexPosition = 18;
constexpr std::int64_t LastStoredPosition = FrameBuffer::Size - 1;
// Room for " | " + a 64-bit FrameCount + " | " + every stored information byte,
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

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

KissReader::KissReader(TelemetryStore& store, ReaderListener& listener)
    : m_store(store)
    , m_listener(listener)
    , m_decoder(store, listener) {
}

bool KissReader::ReadKissFile(const std::string& path) {
    m_lastError.clear();
    if (path.empty()) {
        return true;
    }
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        m_lastError = std::strerror(errno);
        m_listener.FileFinished();
        return false;
    }
    m_chunk.resize(ChunkSize);
    startFile();
    bool reading = true;
    bool ok = true;
    while (reading) {
        const std::size_t got = std::fread(m_chunk.data(), 1, m_chunk.size(), file.get());
        if (got < m_chunk.size() && std::ferror(file.get()) != 0) {
            m_lastError = std::strerror(errno);
            ok = false;
            reading = false;
        }
        if (got > 0 && !consume(m_chunk.data(), m_chunk.data() + got)) {
            m_listener.FileFinished();
            return ok;
        }
        if (got < m_chunk.size()) {
            reading = false;
        }
    }
    if (ok && m_inFrame && m_positions > 0) {
        finishFrame();
    }
    m_listener.FileFinished();
    return ok;
}

void KissReader::ReadKissBytes(std::span<const std::uint8_t> bytes) {
    startFile();
    if (consume(bytes.data(), bytes.data() + bytes.size()) && m_inFrame && m_positions > 0) {
        finishFrame();
    }
    m_listener.FileFinished();
}

void KissReader::startFile() {
    m_inFrame = false;
    m_escape = false;
    m_positions = 0;
}

bool KissReader::consume(const std::uint8_t* p, const std::uint8_t* end) {
    while (p < end) {
        const auto size = static_cast<std::size_t>(end - p);
        const auto* fend = static_cast<const std::uint8_t*>(std::memchr(p, kiss::Fend, size));
        if (!m_inFrame) {
            // Skipped bytes before the file's first FEND.
            if (fend == nullptr) {
                return yieldAndContinue();
            }
            const bool skipped = fend != p;
            p = fend + 1;
            m_inFrame = true;
            if (skipped && !yieldAndContinue()) {
                return false;
            }
            continue;
        }
        const std::uint8_t* stop = fend != nullptr ? fend : end;
        storeRun(p, stop);
        if (fend == nullptr) {
            return true;
        }
        p = fend + 1;
        if (m_positions > 0 && !finishFrame()) {
            return false;
        }
        m_escape = false;
    }
    return true;
}

void KissReader::storeRun(const std::uint8_t* p, const std::uint8_t* end) {
    if (m_escape && p < end) {
        storeByte(unescaped(*p++));
        m_escape = false;
    }
    while (p < end) {
        const auto size = static_cast<std::size_t>(end - p);
        const auto* fesc = static_cast<const std::uint8_t*>(std::memchr(p, kiss::Fesc, size));
        const std::uint8_t* runEnd = fesc != nullptr ? fesc : end;
        const auto runSize = static_cast<std::int64_t>(runEnd - p);
        if (m_positions < LastStoredPosition) {
            const auto room = LastStoredPosition - m_positions;
            std::memcpy(m_frame.bytes.data() + m_positions + 1, p,
                        static_cast<std::size_t>(std::min(runSize, room)));
        }
        m_positions += runSize;
        if (fesc == nullptr) {
            return;
        }
        p = fesc + 1;
        if (p == end) {
            m_escape = true;
            return;
        }
        storeByte(unescaped(*p++));
    }
}

void KissReader::storeByte(std::uint8_t byte) {
    ++m_positions;
    if (m_positions <= LastStoredPosition) {
        m_frame.bytes[static_cast<std::size_t>(m_positions)] = byte;
    }
}

bool KissReader::finishFrame() {
    m_frame.FrameCount = m_positions + 1;
    m_positions = 0;
    if (m_frame.at(1) == kiss::TimestampCommand) {
        readTimestampFrame();
    } else {
        if (m_listener.WantsHexDumpLines()) {
            emitHexDumpLine();
        }
        m_decoder.DecodePacket(m_frame, m_currentTimestamp);
    }
    return yieldAndContinue();
}

void KissReader::readTimestampFrame() {
    m_linePrefixValid = false;
    if (auto timestamp = TimestampFromFrame(m_frame)) {
        m_currentTimestamp = std::move(*timestamp);
        m_listener.ShowTimestamp(m_currentTimestamp);
    } else {
        m_currentTimestamp.clear();
    }
}

void KissReader::emitHexDumpLine() {
    if (!m_linePrefixValid) {
        m_linePrefixSize = m_currentTimestamp.size();
        m_line.resize(m_linePrefixSize + LineTailCapacity);
        std::copy(m_currentTimestamp.begin(), m_currentTimestamp.end(), m_line.begin());
        m_linePrefixValid = true;
    }
    char* const begin = m_line.data();
    char* const capacityEnd = begin + m_line.size();
    char* out = begin + m_linePrefixSize;
    out = std::copy_n(" | ", 3, out);
    out = std::to_chars(out, capacityEnd, m_frame.FrameCount).ptr;
    out = std::copy_n(" | ", 3, out);
    const std::int64_t last = std::min(m_frame.FrameCount - 1, LastStoredPosition);
    for (std::int64_t i = FirstHexPosition; i <= last; ++i) {
        std::memcpy(out, HexTable[m_frame.bytes[static_cast<std::size_t>(i)]].data(), 4);
        out += 3;
    }
    m_listener.AddHexDumpLine(std::string_view(begin, static_cast<std::size_t>(out - begin)));
}

bool KissReader::yieldAndContinue() {
    m_listener.YieldToEvents();
    return !m_listener.StopRequested();
}

} // namespace vantorel::core
