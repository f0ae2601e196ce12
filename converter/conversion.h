// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshot converter's work: read a BMP picture, make one colour
// transparent, reduce it to an indexed palette and write it as a PNG beside
// the input.
//
// Command line (options in any order, exactly one input; "--" ends the
// options, for an input whose name starts with "-"):
//   nconvert -out png [-transpcolor R G B] [-colors N] [-quiet] [-D] INPUT
// The input must be a whole BMP file: one whose headers do not fit its size,
// or that holds another format, is refused and kept.
// The PNG is INPUT with its extension replaced by "png". It is written to a
// temporary file in the same directory and renamed over the target only when
// complete, so a failed run never leaves half a PNG; -D removes INPUT only after
// that rename.
#pragma once

#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel::converter {

struct ConversionRequest {
    std::optional<QRgb> transparentColour; // opaque RGB; pixels of exactly it get alpha 0
    int colourLimit = 256;                 // palette entries, 2..256
    bool quiet = false;
    bool deleteSource = false;
    QString inputPath;
};

struct ParsedArguments {
    std::optional<ConversionRequest> request; // empty on a usage error
    QString errorString;
};

// arguments without the program name.
ParsedArguments parseArguments(const QStringList& arguments);

// An 8-bit indexed picture of image with at most colourLimit palette entries.
// Pixels of the transparent colour become one palette entry with alpha 0 that
// no other pixel shares. With no more distinct colours than the limit the
// palette is exact; otherwise it comes from a median cut of the other colours.
QImage toIndexed(const QImage& image, std::optional<QRgb> transparentColour, int colourLimit);

struct PictureResult {
    QImage image; // null on failure
    QString errorString;
};

// The picture in the bytes of a BMP file, once its headers have been checked
// against its size. Channels of fewer than 8 bits are scaled to the full
// range, so a 16-bit white is #FFFFFF.
PictureResult readBmpPicture(const QByteArray& bytes);

struct ConversionResult {
    bool ok = false;
    QString outputPath;
    QString errorString; // empty when ok
};

ConversionResult convert(const ConversionRequest& request);

} // namespace vantorel::converter
