// SPDX-License-Identifier: GPL-3.0-or-later
#include "bmp_header.h"

#include <bit>

namespace vantorel::converter {

using namespace Qt::StringLiterals;

namespace {

// The fixed 14-byte file header comes first, and the info header that follows must be one of these
// four sizes; read() rejects any other size before it looks at any field that depends on the size.
constexpr qsizetype FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t V4HeaderSize = 108;
constexpr std::uint32_t V5HeaderSize = 124;
// Where the larger headers keep their masks.
constexpr qsizetype MasksOffset = FileHeaderSize + InfoHeaderSize;
// No window is this large; anything above it is a damaged header, and the
// limit keeps the size arithmetic far from overflow.
constexpr std::int64_t MaxSide = 65535;

// These are the compression codes stored at offset 30 of the 40-byte and larger headers. A core
// header has no such field and is treated as Uncompressed.
enum Compression : std::uint32_t {
    Uncompressed = 0,
    RunLength8 = 1,
    RunLength4 = 2,
    BitFields = 3
};

// Reads a little-endian value, so the caller must already have checked that at + 1 lies inside
// bytes. For example, the bytes 0x36 0x00 give 54.
std::uint16_t u16(QByteArrayView bytes, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                      static_cast<std::uint8_t>(bytes[at + 1]) << 8);
}

// Builds a little-endian 32-bit value from two 16-bit halves, so bytes 0x7C 0x00 0x00 0x00 give
// 124. Four bytes from at onward must exist.
std::uint32_t u32(QByteArrayView bytes, qsizetype at) {
    return static_cast<std::uint32_t>(u16(bytes, at)) |
           static_cast<std::uint32_t>(u16(bytes, at + 2)) << 16;
}

// Takes a 64-bit signed value so that negative heights and full 32-bit header fields print as the
// numbers they are.
QString number(std::int64_t value) {
    return QString::number(value);
}

} // namespace

// Every field is reset first, so the accessors never report values from a file read earlier.
bool BmpHeader::read(QByteArrayView file) {
    m_errorString.clear();
    m_width = 0;
    m_height = 0;
    m_bitsPerPixel = 0;
    m_compression = Uncompressed;
    m_channelBits = {};

    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M') {
        return fail(u"not a BMP picture"_s);
    }
    // The signature and 4 more bytes past the file header are needed to read the info header size
    // at offset 14, which is 18 bytes in all.
    if (file.size() < FileHeaderSize + 4) {
        return fail(u"BMP header cut short: the file holds only "_s + number(file.size()) +
                    u" bytes"_s);
    }
    const std::uint32_t dataOffset = u32(file, 10);
    const std::uint32_t headerSize = u32(file, FileHeaderSize);
    if (headerSize != CoreHeaderSize && headerSize != InfoHeaderSize &&
        headerSize != V4HeaderSize && headerSize != V5HeaderSize) {
        return fail(u"BMP info header of "_s + number(headerSize) +
                    u" bytes is not a kind this converter reads"_s);
    }
    // tableEnd marks the end of everything that must come before the pixel data. The colour masks
    // and the palette extend it below, and the data offset is then checked against it.
    qsizetype tableEnd = FileHeaderSize + static_cast<qsizetype>(headerSize);
    if (file.size() < tableEnd) {
        return fail(u"BMP header cut short: the file holds only "_s + number(file.size()) +
                    u" bytes"_s);
    }

    const bool core = headerSize == CoreHeaderSize;
    std::int64_t width = 0;
    std::int64_t height = 0;
    int planes = 0;
    std::uint32_t coloursUsed = 0;
    // The core header stores unsigned 16-bit sides, so it can never describe top-down rows. The
    // larger headers store signed 32-bit sides, where a negative height means top-down.
    if (core) {
        width = u16(file, 18);
        height = u16(file, 20);
        planes = u16(file, 22);
        m_bitsPerPixel = u16(file, 24);
    } else {
        width = static_cast<std::int32_t>(u32(file, 18));
        height = static_cast<std::int32_t>(u32(file, 22));
        planes = u16(file, 26);
        m_bitsPerPixel = u16(file, 28);
        m_compression = u32(file, 30);
        coloursUsed = u32(file, 46);
    }
    if (planes != 1) {
        return fail(u"BMP header declares "_s + number(planes) + u" colour planes, not 1"_s);
    }
    // Only the height carries the row order in its sign, so a zero or negative width, or a zero
    // height, is rejected.
    if (width <= 0 || height == 0) {
        return fail(u"BMP header declares a picture of "_s + number(width) + u"x"_s +
                    number(height) + u" pixels"_s);
    }
    // The sides are 64-bit, so negating even the most negative 32-bit height cannot overflow
    // before the MaxSide check.
    const std::int64_t rows = height < 0 ? -height : height;
    if (width > MaxSide || rows > MaxSide) {
        return fail(u"BMP header declares a picture of "_s + number(width) + u"x"_s + number(rows) +
                    u" pixels, more than "_s + number(MaxSide) + u" a side"_s);
    }
    const int bits = m_bitsPerPixel;
    const bool maskedDepth = bits == 16 || bits == 32;
    // The masked depths of 16 and 32 bits are accepted only with the larger headers; a core header
    // allows just 1, 4, 8 and 24.
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && !(maskedDepth && !core)) {
        return fail(u"BMP of "_s + number(bits) + u" bits per pixel is not supported"_s);
    }
    // Each compression must match its depth: run-length 8 only at 8 bits, run-length 4 only at 4
    // bits, and bit fields only at 16 or 32 bits.
    const bool compressionFits =
        m_compression == Uncompressed || (m_compression == RunLength8 && bits == 8) ||
        (m_compression == RunLength4 && bits == 4) || (m_compression == BitFields && maskedDepth);
    if (!compressionFits) {
        return fail(u"BMP compression "_s + number(m_compression) + u" with "_s + number(bits) +
                    u" bits per pixel is not supported"_s);
    }
    if ((m_compression == RunLength8 || m_compression == RunLength4) && height < 0) {
        return fail(u"BMP header declares run-length coded rows from the top down"_s);
    }

    if (maskedDepth) {
        std::array<std::uint32_t, 4> masks{};
        if (m_compression != BitFields) {
            // Without bit fields, the format's default masks apply: 5 bits per colour for 16 bits
            // and 8 bits per colour for 32 bits, with no alpha.
            masks = bits == 16 ? std::array<std::uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                               : std::array<std::uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0};
        } else if (headerSize == InfoHeaderSize) {
            // After the 40-byte header, the three masks follow it in the file, so they must fit in
            // the file and they move tableEnd 12 bytes further.
            if (file.size() < tableEnd + 12) {
                return fail(u"BMP colour masks cut short"_s);
            }
            masks = {u32(file, tableEnd), u32(file, tableEnd + 4), u32(file, tableEnd + 8), 0};
            tableEnd += 12;
        } else {
            // The 108- and 124-byte headers already passed the size check, so the four masks at
            // offset 54 (ending at byte 70) are known to be inside the file.
            masks = {u32(file, MasksOffset), u32(file, MasksOffset + 4), u32(file, MasksOffset + 8),
                     u32(file, MasksOffset + 12)};
        }
        if (!readMasks(masks)) {
            return false;
        }
    } else if (bits <= 8) {
        // A palette may hold at most 2^bits entries, and a count of 0 means it is full. For
        // example, 8 bits with coloursUsed 0 gives 256 entries of 4 bytes, which is 1024 bytes
        // past the header.
        const std::uint32_t paletteLimit = std::uint32_t{1} << bits;
        if (coloursUsed > paletteLimit) {
            return fail(u"BMP header declares a palette of "_s + number(coloursUsed) +
                        u" colours for "_s + number(bits) + u" bits per pixel"_s);
        }
        const std::uint32_t entries = coloursUsed != 0 ? coloursUsed : paletteLimit;
        tableEnd += static_cast<qsizetype>(entries) * (core ? 3 : 4);
        if (file.size() < tableEnd) {
            return fail(u"BMP palette cut short"_s);
        }
    }

    // The pixel data must start at or after tableEnd, so that it cannot overlap the headers, masks
    // or palette. It may lie past tableEnd, since gaps are allowed.
    if (dataOffset < tableEnd) {
        return fail(u"BMP pixel data at offset "_s + number(dataOffset) +
                    u" overlaps the headers, which end at "_s + number(tableEnd));
    }
    if (dataOffset > file.size()) {
        return fail(u"BMP pixel data at offset "_s + number(dataOffset) +
                    u" lies beyond the end of the file ("_s + number(file.size()) + u" bytes)"_s);
    }
    // The sides are stored only once every header check has passed. Both fit in int, because
    // MaxSide bounds them.
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);

    // This slice never goes out of range, because the previous check ensured dataOffset is at most
    // file.size().
    const QByteArrayView data = file.sliced(dataOffset);
    if (m_compression == RunLength8 || m_compression == RunLength4) {
        // Run-length data has no fixed size, so it is checked by walking its codes rather than by
        // the row arithmetic below.
        return checkRunLengthData(data);
    }
    // Each row is padded to a multiple of 4 bytes. For example, a 3-pixel row at 24 bits has 72
    // bits, (72 + 31) / 32 = 3 words, so 12 bytes.
    const std::int64_t rowBytes = (width * bits + 31) / 32 * 4;
    const std::int64_t declared = rowBytes * rows;
    if (data.size() < declared) {
        return fail(u"BMP pixel data cut short: the file holds "_s + number(data.size()) +
                    u" of the "_s + number(declared) + u" bytes its header declares"_s);
    }
    return true;
}

// Stores the message and returns false, so that each check can end with return fail(...).
bool BmpHeader::fail(QString text) {
    m_errorString = std::move(text);
    return false;
}

bool BmpHeader::readMasks(const std::array<std::uint32_t, 4>& masks) {
    // A mask for a 16-bit pixel may use only the low 16 bits.
    const std::uint32_t depthMask =
        m_bitsPerPixel == 16 ? std::uint32_t{0xFFFF} : std::uint32_t{0xFFFFFFFF};
    std::uint32_t seen = 0;
    for (std::size_t channel = 0; channel < masks.size(); ++channel) {
        const std::uint32_t mask = masks[channel];
        // Shifting away the trailing zeros leaves the run of set bits. It is contiguous only when
        // run + 1 is a power of two. For example, 0x03E0 gives 0x1F, and 0x1F & 0x20 is 0, so it
        // passes; 0x0500 gives 5, and 5 & 6 is 4, so it fails.
        const std::uint32_t run = mask == 0 ? 0 : mask >> std::countr_zero(mask);
        const bool contiguous = (run & (run + 1)) == 0;
        // The seen value holds the bits used by earlier channels, so two channels that share a bit
        // are also rejected. A zero mask passes and counts as 0 bits.
        if (!contiguous || (mask & ~depthMask) != 0 || (mask & seen) != 0) {
            return fail(u"BMP colour masks are inconsistent"_s);
        }
        const int bits = std::popcount(mask);
        if (bits > 8) {
            return fail(u"BMP colour masks of more than 8 bits are not supported"_s);
        }
        seen |= mask;
        // The channel index follows the order of the mask array: red, green, blue, alpha.
        m_channelBits[channel] = bits;
    }
    return true;
}

// Walks the codes of run-length data to its end-of-picture mark:
//   n v      n > 0: n pixels of v
//   0 0      end of row
//   0 1      end of picture
//   0 2 x y  move right x, up y
//   0 n ...  n > 2: n pixels given one by one, padded to an even byte count
bool BmpHeader::checkRunLengthData(QByteArrayView data) {
    const auto cutShort = [this] {
        return fail(u"BMP run-length coded pixel data cut short before its end mark"_s);
    };
    qsizetype at = 0;
    // Each code is at least two bytes, so an odd trailing byte ends the walk without finding the
    // end mark.
    while (at + 2 <= data.size()) {
        const auto count = static_cast<std::uint8_t>(data[at]);
        const auto value = static_cast<std::uint8_t>(data[at + 1]);
        at += 2;
        // A nonzero count is a run that carries only its value byte, and 0 0 (end of row) carries
        // nothing more, so both are already consumed.
        if (count != 0 || value == 0) {
            continue;
        }
        if (value == 1) {
            return true;
        }
        // A move (0 2) carries two more bytes, x and y.
        qsizetype skip = 2;
        if (value > 2) {
            // Literal pixels take one byte each with 8 bits, and half a byte each, rounded up,
            // with 4 bits, then padding to an even count. For example, 5 pixels at 4 bits give 3
            // bytes, padded to 4.
            skip = m_compression == RunLength8 ? value : (value + 1) / 2;
            skip += skip % 2;
        }
        if (at + skip > data.size()) {
            return cutShort();
        }
        at += skip;
    }
    // The data ran out before the 0 1 mark appeared.
    return cutShort();
}

} // namespace vantorel::converter
