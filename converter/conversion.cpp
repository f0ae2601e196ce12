// SPDX-License-Identifier: GPL-3.0-or-later
#include "conversion.h"

#include "bmp_header.h"
#include "export/image_file.h"
#include "export/snapshot.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <sys/stat.h>
#include <vector>

namespace vantorel::converter {

using namespace Qt::StringLiterals;

namespace {

// This is the upper bound of -colors, because an Indexed8 picture indexes its palette with one
// byte.
constexpr int MaxPaletteSize = 256;
// Beyond what Qt decodes into one picture anyway.
constexpr qint64 MaxInputSize = qint64{1} << 30;

// Qt widens a channel of n < 8 bits by shifting it left, so the brightest
// value of a 5-bit channel becomes 248, not 255: white reads as #F8FCF8 from a
// 16-bit picture and never matches a transparent colour of 255 255 255.
// Scales every such channel to the full range (31 -> 255, 63 -> 255).
void widenChannels(QImage& image, const std::array<int, 4>& channelBits) {
    // When every channel has 0 or 8 bits (24 bits, or 32 bits with 8-bit masks), nothing needs
    // widening and the picture is left untouched.
    if (std::none_of(channelBits.begin(), channelBits.end(),
                     [](int bits) { return bits > 0 && bits < 8; })) {
        return;
    }
    // The conversion gives 32-bit QRgb scanlines, so that the loop below can read and write whole
    // pixels.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32) {
        image.convertTo(QImage::Format_ARGB32);
    }
    // Red, green, blue and alpha sit at bits 16, 8, 0 and 24 of a pixel.
    constexpr std::array<int, 4> Shift{16, 8, 0, 24};
    // Each table maps an 8-bit value to its widened value already shifted into its place. A pixel
    // is then rebuilt with four lookups ORed together. Channels of 0 or 8 bits keep their value
    // unchanged, so opaque alpha stays 255.
    std::array<std::array<QRgb, 256>, 4> table{};
    for (std::size_t channel = 0; channel < 4; ++channel) {
        const int bits = channelBits[channel];
        const int shift = Shift[channel];
        for (int value = 0; value < 256; ++value) {
            int widened = value;
            if (bits > 0 && bits < 8) {
                const int top = (1 << bits) - 1;
                // Shifting right undoes the left shift and recovers the n-bit value, which is then
                // scaled with rounding. For 5 bits, 248 gives 31 and (31 * 255 + 15) / 31 = 255,
                // while 8 gives 1 and (255 + 15) / 31 = 8.
                widened = ((value >> (8 - bits)) * 255 + top / 2) / top;
            }
            table[channel][static_cast<std::size_t>(value)] = static_cast<QRgb>(widened) << shift;
        }
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            line[x] = table[0][qRed(pixel)] | table[1][qGreen(pixel)] | table[2][qBlue(pixel)] |
                      table[3][qAlpha(pixel)];
        }
    }
}

// Both paths name one file (after links); false when either does not exist.
bool isSameFile(const QString& a, const QString& b) {
    // The comparison uses device and inode numbers, because stat follows links. Two different
    // paths to one file therefore compare equal.
    struct stat first {};
    struct stat second {};
    return ::stat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// value is written only on success, so on failure the caller's value, such as a default colour
// limit, stays as it was.
bool parseInt(const QString& text, int minimum, int maximum, int& value) {
    bool ok = false;
    const int parsed = text.toInt(&ok);
    if (!ok || parsed < minimum || parsed > maximum) {
        return false;
    }
    value = parsed;
    return true;
}

// Holds one distinct colour of the picture and the number of pixels that have it.
struct ColourCount {
    QRgb colour;
    qint64 count;
};

// The channel order 0 to 3 (red, green, blue, alpha) is the one that Box::widestChannel and
// measure use.
int component(QRgb colour, int channel) {
    switch (channel) {
    case 0:
        return qRed(colour);
    case 1:
        return qGreen(colour);
    case 2:
        return qBlue(colour);
    default:
        return qAlpha(colour);
    }
}

// A box of the median cut: colours[begin, end).
struct Box {
    std::size_t begin;
    std::size_t end;
    int widestChannel = 0;
    int widestRange = 0;
};

// Starting widestRange at -1 makes some channel always win, even in a single-colour box, where it
// becomes 0. Ties go to the lowest channel, because the comparison is strict.
void measure(const std::vector<ColourCount>& colours, Box& box) {
    std::array<int, 4> low{255, 255, 255, 255};
    std::array<int, 4> high{0, 0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int channel = 0; channel < 4; ++channel) {
            const int value = component(colours[i].colour, channel);
            low[static_cast<std::size_t>(channel)] =
                std::min(low[static_cast<std::size_t>(channel)], value);
            high[static_cast<std::size_t>(channel)] =
                std::max(high[static_cast<std::size_t>(channel)], value);
        }
    }
    box.widestRange = -1;
    for (int channel = 0; channel < 4; ++channel) {
        const int range =
            high[static_cast<std::size_t>(channel)] - low[static_cast<std::size_t>(channel)];
        if (range > box.widestRange) {
            box.widestRange = range;
            box.widestChannel = channel;
        }
    }
}

// Splits the colour space of colours into at most limit boxes, each cut at the
// pixel-weighted median of its widest channel; a box's palette entry is the
// weighted mean of its colours. Fills indexOf for every colour.
QList<QRgb> medianCut(std::vector<ColourCount>& colours, int limit, int firstIndex,
                      QHash<QRgb, int>& indexOf) {
    std::vector<Box> boxes;
    boxes.push_back({0, colours.size()});
    measure(colours, boxes.front());
    // Splitting stops when the limit is reached, or earlier when no box can be split any further.
    while (static_cast<int>(boxes.size()) < limit) {
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.widestRange < b.widestRange;
        });
        // The histogram keys are distinct, so a box whose widest range is 0 holds exactly one
        // colour.
        if (widest->widestRange <= 0) {
            break; // every box holds a single colour
        }
        Box box = *widest;
        const auto first = colours.begin() + static_cast<std::ptrdiff_t>(box.begin);
        const auto last = colours.begin() + static_cast<std::ptrdiff_t>(box.end);
        // Only this box's slice is sorted, so the index ranges of the other boxes stay valid.
        std::sort(first, last,
                  [channel = box.widestChannel](const ColourCount& a, const ColourCount& b) {
                      return component(a.colour, channel) < component(b.colour, channel);
                  });
        qint64 total = 0;
        for (auto it = first; it != last; ++it) {
            total += it->count;
        }
        qint64 running = 0;
        // The split never falls at either end, so neither half is empty. For example, counts 1, 1,
        // 10 give running totals 1 and 2, both below half of 12, so the split falls before the
        // 10-pixel colour.
        std::size_t split = box.begin + 1;
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            running += colours[i].count;
            split = i + 1;
            if (2 * running >= total) {
                break;
            }
        }
        Box lower{box.begin, split};
        Box upper{split, box.end};
        measure(colours, lower);
        measure(colours, upper);
        *widest = lower;
        boxes.push_back(upper);
    }

    QList<QRgb> palette;
    palette.reserve(static_cast<qsizetype>(boxes.size()));
    for (const Box& box : boxes) {
        std::array<qint64, 4> sum{};
        qint64 weight = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) {
            for (int channel = 0; channel < 4; ++channel) {
                sum[static_cast<std::size_t>(channel)] +=
                    component(colours[i].colour, channel) * colours[i].count;
            }
            weight += colours[i].count;
            // A box's palette index is firstIndex plus its position, so that the entries follow
            // any earlier ones, such as the transparent colour.
            indexOf.insert(colours[i].colour, firstIndex + static_cast<int>(palette.size()));
        }
        const auto mean = [&](int channel) {
            // This is a rounded, pixel-weighted mean. The weight is never 0, because every box
            // holds at least one colour with at least one pixel.
            return static_cast<int>((sum[static_cast<std::size_t>(channel)] + weight / 2) / weight);
        };
        palette.append(qRgba(mean(0), mean(1), mean(2), mean(3)));
    }
    return palette;
}

} // namespace

ParsedArguments parseArguments(const QStringList& arguments) {
    ConversionRequest request;
    bool formatGiven = false;
    bool optionsEnded = false;
    const auto fail = [](const QString& error) {
        return ParsedArguments{std::nullopt, error};
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const qsizetype remaining = arguments.size() - i - 1;
        // "-" and every argument after "--" count as the input path. A second such argument is an
        // error, not a replacement.
        if (optionsEnded || argument == u"-" || !argument.startsWith(u'-')) {
            if (!request.inputPath.isEmpty()) {
                return fail(u"only one input file is accepted, \""_s + argument +
                            u"\" is a second"_s);
            }
            request.inputPath = argument;
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"-out") {
            if (remaining < 1) {
                return fail(u"-out needs a format"_s);
            }
            const QString format = arguments[++i];
            // The format is compared without regard to case, so both "PNG" and "png" pass.
            if (format.compare(u"png", Qt::CaseInsensitive) != 0) {
                return fail(u"unsupported output format \""_s + format + u"\": only png"_s);
            }
            formatGiven = true;
        } else if (argument == u"-transpcolor") {
            // "-transpcolor 1 2 file.bmp" lacks a value; it does not make
            // file.bmp a colour out of range.
            std::array<int, 3> rgb{};
            for (std::size_t n = 0; n < rgb.size(); ++n) {
                bool isNumber = false;
                // Each value is only peeked at, and i moves past it only once it parses. This way
                // a following file name is reported as a missing value.
                const int value = i + 1 < arguments.size() ? arguments[i + 1].toInt(&isNumber) : 0;
                if (!isNumber) {
                    return fail(u"-transpcolor needs three values R G B, "_s +
                                (n == 0 ? u"none is given"_s
                                        : u"only "_s + QString::number(n) + u" given"_s));
                }
                if (value < 0 || value > 255) {
                    return fail(u"-transpcolor values must lie in 0..255, not "_s +
                                arguments[i + 1]);
                }
                rgb[n] = value;
                ++i;
            }
            // A later -transpcolor replaces an earlier one.
            request.transparentColour = qRgb(rgb[0], rgb[1], rgb[2]);
        } else if (argument == u"-colors") {
            if (remaining < 1 ||
                !parseInt(arguments[i + 1], 2, MaxPaletteSize, request.colourLimit)) {
                return fail(u"-colors needs a number of colours in 2..256"_s);
            }
            ++i;
        } else if (argument == u"-quiet") {
            request.quiet = true;
        } else if (argument == u"-D") {
            request.deleteSource = true;
        } else {
            return fail(u"unknown option \""_s + argument + u"\""_s);
        }
    }
    // Both required parts are checked only after the loop, so options and the input file may come
    // in any order.
    if (!formatGiven) {
        return fail(u"missing -out png"_s);
    }
    if (request.inputPath.isEmpty()) {
        return fail(u"missing input file"_s);
    }
    return ParsedArguments{request, QString()};
}

QImage toIndexed(const QImage& image, std::optional<QRgb> transparentColour, int colourLimit) {
    const QImage source = image.convertToFormat(QImage::Format_ARGB32);
    // Only RGB is compared, so a pixel matches the transparent colour whatever its alpha. Since
    // RGB_MASK clears alpha, the palette entry appended below is fully transparent.
    const QRgb transparentKey = transparentColour ? (*transparentColour & RGB_MASK) : 0;
    const auto isTransparent = [&](QRgb pixel) {
        return transparentColour && (pixel & RGB_MASK) == transparentKey;
    };

    // Transparent pixels are left out of the histogram, so they use up none of the budget for
    // opaque colours.
    QHash<QRgb, qint64> histogram;
    bool anyTransparent = false;
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x) {
            if (isTransparent(line[x])) {
                anyTransparent = true;
            } else {
                ++histogram[line[x]];
            }
        }
    }

    // The transparent colour keeps its RGB in its palette entry, so a viewer
    // that ignores alpha still shows the window background.
    const int transparentIndex = 0;
    QList<QRgb> palette;
    if (anyTransparent) {
        palette.append(transparentKey);
    }
    // When index 0 is taken by the transparent colour, one fewer opaque entry remains. For
    // example, a limit of 256 becomes 255.
    const int opaqueBudget = colourLimit - static_cast<int>(palette.size());
    QHash<QRgb, int> indexOf;
    // When the distinct colours fit, each is kept exactly, in the hash's iteration order.
    // Otherwise median cut merges them into opaqueBudget entries.
    if (histogram.size() <= opaqueBudget) {
        for (auto it = histogram.cbegin(); it != histogram.cend(); ++it) {
            indexOf.insert(it.key(), static_cast<int>(palette.size()));
            palette.append(it.key());
        }
    } else {
        std::vector<ColourCount> colours;
        colours.reserve(static_cast<std::size_t>(histogram.size()));
        for (auto it = histogram.cbegin(); it != histogram.cend(); ++it) {
            colours.push_back({it.key(), it.value()});
        }
        palette.append(medianCut(colours, opaqueBudget, static_cast<int>(palette.size()), indexOf));
    }
    // An empty palette is possible only when the picture has no pixels, because any pixel adds
    // either the transparent entry or a histogram colour.
    if (palette.isEmpty()) {
        palette.append(qRgba(0, 0, 0, 0)); // an empty picture still needs a palette
    }

    QImage indexed(source.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            // Every opaque colour was given an index above, so the default of 0 from value() is
            // never used for one.
            out[x] =
                static_cast<uchar>(isTransparent(in[x]) ? transparentIndex : indexOf.value(in[x]));
        }
    }
    return indexed;
}

PictureResult readBmpPicture(const QByteArray& bytes) {
    BmpHeader header;
    if (!header.read(bytes)) {
        QString reason = header.errorString();
        // Other formats are looked up only when the "BM" signature is missing. A file that has
        // "BM" but a broken header keeps its own reason.
        if (!bytes.startsWith("BM")) {
            // Name what it is instead, so a renamed PNG is recognised as one.
            QByteArray copy = bytes;
            QBuffer buffer(&copy);
            buffer.open(QIODevice::ReadOnly);
            const QByteArray format = QImageReader::imageFormat(&buffer);
            if (!format.isEmpty()) {
                reason += u" but "_s + QString::fromLatin1(format.toUpper()) + u" data"_s;
            }
        }
        return {QImage(), reason};
    }
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    QImageReader reader(&buffer, "bmp");
    // The BMP decoder is used even if the content looks like another format, because only BMP
    // headers have been checked.
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) {
        return {QImage(), u"cannot read picture: "_s + reader.errorString()};
    }
    // Widening happens after decoding, because the shortened channels are produced by Qt's own
    // decoding.
    widenChannels(image, header.channelBits());
    return {image, QString()};
}

ConversionResult convert(const ConversionRequest& request) {
    ConversionResult result;
    // The window predicts the PNG's name with the same function, so the two
    // cannot drift apart.
    result.outputPath = exports::convertedPngPath(request.inputPath);
    const QString& input = request.inputPath;
    // The check is false while the output does not exist yet, so it can only stop a run whose
    // output path already names the input file.
    if (isSameFile(result.outputPath, input)) {
        result.errorString = input + u": input and output would be the same file"_s;
        return result;
    }

    QFile inputFile(input);
    if (!inputFile.open(QIODevice::ReadOnly)) {
        result.errorString = input + u": cannot open: "_s + inputFile.errorString();
        return result;
    }
    // The size is checked before readAll, so an oversized file is never loaded into memory.
    if (inputFile.size() > MaxInputSize) {
        result.errorString = input + u": larger than any picture this converter reads"_s;
        return result;
    }
    const QByteArray bytes = inputFile.readAll();
    if (inputFile.error() != QFileDevice::NoError) {
        result.errorString = input + u": cannot read: "_s + inputFile.errorString();
        return result;
    }
    // The file is closed here, and remove() later uses only its name.
    inputFile.close();
    const PictureResult picture = readBmpPicture(bytes);
    if (picture.image.isNull()) {
        result.errorString = input + u": "_s + picture.errorString;
        return result;
    }
    const QImage& image = picture.image;

    const QImage indexed = toIndexed(image, request.transparentColour, request.colourLimit);

    const exports::ImageWriteResult written =
        exports::writeImageAtomically(indexed, result.outputPath, "png");
    if (!written.ok) {
        result.errorString = result.outputPath + u": cannot write: "_s + written.errorString;
        return result;
    }

    // The source is deleted only after the PNG has been written. If deleting it fails, the PNG
    // stays in place but ok remains false.
    if (request.deleteSource && !inputFile.remove()) {
        result.errorString = input + u": written as "_s + result.outputPath +
                             u" but cannot delete the source: "_s + inputFile.errorString();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace vantorel::converter
