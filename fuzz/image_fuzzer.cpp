// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any byte string read as nconvert reads its input, through
// the BMP header check, Qt's decoder and the palette reduction.
//
// The colour limit comes from the bytes' sum and the transparent colour is the
// first pixel, so the seeds are plain BMP files. Besides the sanitizers'
// checks, the indexed picture must keep the size, stay within the limit, give
// every pixel of the transparent colour the fully transparent entry, and copy
// the other colours exactly when the limit leaves room for all of them.
#include "converter/conversion.h"

#include <QByteArray>
#include <QImage>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Larger pictures only cost time: their headers are checked, their pixels not
// reduced.
constexpr qint64 MaxPixels = qint64{1} << 18;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const vantorel::converter::PictureResult picture = vantorel::converter::readBmpPicture(bytes);
    if (picture.image.isNull()) {
        check(!picture.errorString.isEmpty());
        return 0;
    }
    const QImage& image = picture.image;
    if (qint64{image.width()} * image.height() > MaxPixels) {
        return 0;
    }

    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        sum += data[i];
    }
    const int limit = 2 + static_cast<int>(sum % 255);
    const QRgb transparent = image.pixel(0, 0) | 0xFF000000u;
    const QImage indexed = vantorel::converter::toIndexed(image, transparent, limit);

    check(indexed.size() == image.size());
    check(indexed.format() == QImage::Format_Indexed8);
    check(indexed.colorCount() >= 1 && indexed.colorCount() <= limit);
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> opaqueColours;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb pixel = source.pixel(x, y);
            const int index = indexed.pixelIndex(x, y);
            check(index < indexed.colorCount());
            if ((pixel & RGB_MASK) == (transparent & RGB_MASK)) {
                check(indexed.color(index) == (transparent & RGB_MASK));
            } else {
                opaqueColours.insert(pixel);
            }
        }
    }
    // One entry is the transparent colour, which the first pixel always has.
    if (opaqueColours.size() < limit) {
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const QRgb pixel = source.pixel(x, y);
                if ((pixel & RGB_MASK) != (transparent & RGB_MASK)) {
                    check(indexed.color(indexed.pixelIndex(x, y)) == pixel);
                }
            }
        }
    }
    return 0;
}
