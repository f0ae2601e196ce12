// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the image fuzzer's seed corpus: small BMP files of every layout the
// converter accepts, as Qt writes them and as other programs do.
//
//   image_seeds DIRECTORY
#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>

#include <cstdio>

namespace {

// Appends the low size bytes of value, least significant first: 2835 with size 4 gives 13 0B 00 00
// in hex, the order of every BMP field.
void appendLittleEndian(QByteArray& bytes, quint32 value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

struct Layout {
    // 40 is the BITMAPINFOHEADER layout, 12 the older core header with 16-bit sizes, 124 the V5
    // header; compression 0 is none, 1 RLE8 and 3 bit fields, and a negative height stores the
    // rows top-down.
    quint32 headerSize = 40;
    qint32 width = 0;
    qint32 height = 0;
    int bitsPerPixel = 24;
    quint32 compression = 0;
    QList<quint32> masks; // after a 40-byte header, or inside a larger one
    QByteArray palette;   // entries as they are stored
    QByteArray pixels;
};

QByteArray bmp(const Layout& layout) {
    QByteArray info;
    appendLittleEndian(info, layout.headerSize, 4);
    // The 12-byte core header has only width and height in 16 bits, planes and bit depth; no
    // compression, sizes or palette count follow.
    if (layout.headerSize == 12) {
        appendLittleEndian(info, static_cast<quint32>(layout.width), 2);
        appendLittleEndian(info, static_cast<quint32>(layout.height), 2);
        appendLittleEndian(info, 1, 2);
        appendLittleEndian(info, static_cast<quint32>(layout.bitsPerPixel), 2);
    } else {
        appendLittleEndian(info, static_cast<quint32>(layout.width), 4);
        appendLittleEndian(info, static_cast<quint32>(layout.height), 4);
        appendLittleEndian(info, 1, 2);
        appendLittleEndian(info, static_cast<quint32>(layout.bitsPerPixel), 2);
        appendLittleEndian(info, layout.compression, 4);
        appendLittleEndian(info, static_cast<quint32>(layout.pixels.size()), 4);
        appendLittleEndian(info, 2835, 4); // 72 dpi
        appendLittleEndian(info, 2835, 4);
        // Colours used: the palette is stored in 4-byte entries, so the four-entry grey palette
        // gives 4.
        appendLittleEndian(info, static_cast<quint32>(layout.palette.size() / 4), 4);
        appendLittleEndian(info, 0, 4);
        for (const quint32 mask : layout.masks) {
            appendLittleEndian(info, mask, 4);
        }
        // Zero-fills up to headerSize, so a V5 header holds its four masks at its bytes 40..55; a
        // 40-byte header with three masks stays 52 bytes.
        while (info.size() < static_cast<qsizetype>(layout.headerSize)) {
            info.append('\0');
        }
    }
    // Pixel data starts after the 14-byte file header, the info header and the palette: the 565
    // seed gives 14 + 52 + 0 = 66 and a file size of 82.
    const auto dataOffset = static_cast<quint32>(14 + info.size() + layout.palette.size());
    QByteArray file("BM");
    appendLittleEndian(file, dataOffset + static_cast<quint32>(layout.pixels.size()), 4);
    appendLittleEndian(file, 0, 4);
    appendLittleEndian(file, dataOffset, 4);
    return file + info + layout.palette + layout.pixels;
}

// Encodes the picture as BMP into memory through a buffer, so the seed holds exactly what Qt's
// writer gives.
QByteArray savedByQt(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// A small window-like picture: background, a frame and a few colours.
QImage windowPicture(QImage::Format format) {
    QImage image(12, 6, QImage::Format_RGB32);
    image.fill(qRgb(240, 240, 240));
    for (int x = 0; x < 12; ++x) {
        image.setPixel(x, 0, qRgb(64, 64, 64));
    }
    for (int i = 0; i < 10; ++i) {
        // Row 3, columns 1..10: ten distinct colours, i = 9 giving (225, 75, 128).
        image.setPixel(1 + i, 3, qRgb(25 * i, 255 - 20 * i, 128));
    }
    return image.convertToFormat(format);
}

bool writeSeed(const QString& directory, const char* name, const QByteArray& bytes) {
    QFile file(directory + u'/' + QString::fromLatin1(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: image_seeds DIRECTORY\n");
        return 2;
    }
    const QString directory = QString::fromLocal8Bit(argv[1]);

    // 5-6-5 pixels: white, red, green, blue in each row of four.
    QByteArray rgb565;
    // Two rows of four 2-byte pixels: 8 bytes a row, already a multiple of 4, so no row padding is
    // needed.
    for (int row = 0; row < 2; ++row) {
        for (const quint32 pixel : {0xFFFFu, 0xF800u, 0x07E0u, 0x001Fu}) {
            appendLittleEndian(rgb565, pixel, 2);
        }
    }
    // 32-bit pixels with alpha, stored B G R A.
    QByteArray argb;
    for (const quint32 pixel : {0xFFF0F0F0u, 0x80FF0000u, 0x0000FF00u, 0xFF0000FFu}) {
        appendLittleEndian(argb, pixel, 4);
    }
    // Run-length coded 8-bit rows of 6 pixels: a run, single pixels, end marks.
    const QByteArray runLength("\x04\x01\x00\x03\x02\x03\x02\x00\x00\x00"
                               "\x06\x00\x00\x01",
                               14);
    // Four palette entries of blue, green, red and a zero reserved byte, greys 0, 80, 160 and 240.
    QByteArray greys;
    for (int i = 0; i < 4; ++i) {
        greys.append(QByteArray(3, static_cast<char>(i * 80))).append('\0');
    }

    // Each brace list fills header size, width, height, bit depth, compression, masks, palette and
    // pixels in order. Literals with zero bytes pass their length, which QByteArray needs to keep
    // bytes past the first zero; the core seed's 16 bytes are two rows of two 3-byte pixels, each
    // row padded to 8.
    const bool ok =
        writeSeed(directory, "qt-24-bit.bmp", savedByQt(windowPicture(QImage::Format_RGB32))) &&
        writeSeed(directory, "qt-8-bit.bmp", savedByQt(windowPicture(QImage::Format_Indexed8))) &&
        writeSeed(directory, "qt-1-bit.bmp", savedByQt(windowPicture(QImage::Format_Mono))) &&
        writeSeed(directory, "565-bitfields.bmp",
                  bmp({40, 4, 2, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, rgb565})) &&
        writeSeed(directory, "555-top-down.bmp", bmp({40, 4, -2, 16, 0, {}, {}, rgb565})) &&
        writeSeed(directory, "v5-32-bit-alpha.bmp",
                  bmp({124, 4, 1, 32, 3, {0xFF0000, 0xFF00, 0xFF, 0xFF000000}, {}, argb})) &&
        writeSeed(directory, "rle8.bmp", bmp({40, 6, 2, 8, 1, {}, greys, runLength})) &&
        writeSeed(directory, "core-header-24-bit.bmp",
                  bmp({12,
                       2,
                       2,
                       24,
                       0,
                       {},
                       {},
                       QByteArray("\x10\x20\x30\x40\x50\x60\0\0"
                                  "\x70\x80\x90\xA0\xB0\xC0\0\0",
                                  16)}));
    return ok ? 0 : 1;
}
