// SPDX-License-Identifier: GPL-3.0-or-later
// The headers of a BMP file, checked against the file's own size before any
// pixel is decoded.
//
// Qt's BMP reader fills pixels that a short file lacks with black and says
// nothing, and reads anything it recognises whatever the file is called. A
// converter that deletes its input afterwards cannot afford either, so the
// file is read here first:
//
//   offset 0   "BM", file size (4), reserved (4), pixel data offset (4)
//   offset 14  info header: its size (4), then for the 12-byte core header
//              width, height, planes, bits per pixel (2 each); for the 40-,
//              108- and 124-byte headers width, height (4 each, height < 0
//              for top-down rows), planes, bits per pixel (2 each),
//              compression, image size (4 each) and more; the larger headers
//              carry the red, green, blue and alpha masks at offset 54
//   then       with compression 3 and the 40-byte header, three masks (4 each);
//              for 1, 4 and 8 bits per pixel the palette (4 bytes an entry,
//              3 after the core header)
//   offset N   the pixel rows, bottom row first, each padded to 4 bytes; or
//              run-length coded (compression 1 with 8 bits, 2 with 4 bits)
//
// Only what Qt decodes faithfully passes: 1, 4, 8, 24 bits, and 16 or 32 bits
// with masks of at most 8 contiguous bits per channel.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>

namespace vantorel::converter {

class BmpHeader final {
public:
    // Checks the headers at the start of file and that the pixel data they
    // declare lies wholly within it. False with errorString() otherwise.
    bool read(QByteArrayView file);

    const QString& errorString() const { return m_errorString; }

    int width() const { return m_width; }
    int height() const { return m_height; }
    int bitsPerPixel() const { return m_bitsPerPixel; }
    // Bits of red, green, blue and alpha of a 16- or 32-bit pixel (alpha 0
    // when there is none); all 0 for the other depths.
    const std::array<int, 4>& channelBits() const { return m_channelBits; }

private:
    bool fail(QString text);
    bool readMasks(const std::array<std::uint32_t, 4>& masks);
    bool checkRunLengthData(QByteArrayView data);

    QString m_errorString;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    std::uint32_t m_compression = 0;
    std::array<int, 4> m_channelBits{};
};

} // namespace vantorel::converter
