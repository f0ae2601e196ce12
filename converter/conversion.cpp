#include "conversion.h"

#include "export/image_file.h"
#include "export/snapshot.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <vector>

namespace vantorel::converter {

using namespace Qt::StringLiterals;

namespace {

constexpr int MaxPaletteSize = 256;

bool parseInt(const QString& text, int minimum, int maximum, int& value) {
    bool ok = false;
    const int parsed = text.toInt(&ok);
    if (!ok || parsed < minimum || parsed > maximum) {
        return false;
    }
    value = parsed;
    return true;
}

struct ColourCount {
    QRgb colour;
    qint64 count;
};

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
    while (static_cast<int>(boxes.size()) < limit) {
        auto widest = std::max_element(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
            return a.widestRange < b.widestRange;
        });
        if (widest->widestRange <= 0) {
            break; // every box holds a single colour
        }
        Box box = *widest;
        const auto first = colours.begin() + static_cast<std::ptrdiff_t>(box.begin);
        const auto last = colours.begin() + static_cast<std::ptrdiff_t>(box.end);
        std::sort(first, last,
                  [channel = box.widestChannel](const ColourCount& a, const ColourCount& b) {
                      return component(a.colour, channel) < component(b.colour, channel);
                  });
        qint64 total = 0;
        for (auto it = first; it != last; ++it) {
            total += it->count;
        }
        qint64 running = 0;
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
            indexOf.insert(colours[i].colour, firstIndex + static_cast<int>(palette.size()));
        }
        const auto mean = [&](int channel) {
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
    const auto fail = [](const QString& error) {
        return ParsedArguments{std::nullopt, error};
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const qsizetype remaining = arguments.size() - i - 1;
        if (argument == u"-out") {
            if (remaining < 1) {
                return fail(u"-out needs a format"_s);
            }
            const QString format = arguments[++i];
            if (format.compare(u"png", Qt::CaseInsensitive) != 0) {
                return fail(u"unsupported output format \""_s + format + u"\": only png"_s);
            }
            formatGiven = true;
        } else if (argument == u"-transpcolor") {
            if (remaining < 3) {
                return fail(u"-transpcolor needs three values R G B"_s);
            }
            std::array<int, 3> rgb{};
            for (int& value : rgb) {
                if (!parseInt(arguments[++i], 0, 255, value)) {
                    return fail(u"-transpcolor values must lie in 0..255, not \""_s + arguments[i] +
                                u"\""_s);
                }
            }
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
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return fail(u"unknown option \""_s + argument + u"\""_s);
        } else if (!request.inputPath.isEmpty()) {
            return fail(u"only one input file is accepted, \""_s + argument + u"\" is a second"_s);
        } else {
            request.inputPath = argument;
        }
    }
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
    const QRgb transparentKey = transparentColour ? (*transparentColour & RGB_MASK) : 0;
    const auto isTransparent = [&](QRgb pixel) {
        return transparentColour && (pixel & RGB_MASK) == transparentKey;
    };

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
    const int opaqueBudget = colourLimit - static_cast<int>(palette.size());
    QHash<QRgb, int> indexOf;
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
    if (palette.isEmpty()) {
        palette.append(qRgba(0, 0, 0, 0)); // an empty picture still needs a palette
    }

    QImage indexed(source.size(), QImage::Format_Indexed8);
    indexed.setColorTable(palette);
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        uchar* out = indexed.scanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            out[x] =
                static_cast<uchar>(isTransparent(in[x]) ? transparentIndex : indexOf.value(in[x]));
        }
    }
    return indexed;
}

ConversionResult convert(const ConversionRequest& request) {
    ConversionResult result;
    // The window predicts the PNG's name with the same function, so the two
    // cannot drift apart.
    result.outputPath = exports::convertedPngPath(request.inputPath);
    const QString& input = request.inputPath;
    if (QFileInfo(result.outputPath).absoluteFilePath() == QFileInfo(input).absoluteFilePath()) {
        result.errorString = input + u": input and output would be the same file"_s;
        return result;
    }

    QFile inputFile(input);
    if (!inputFile.open(QIODevice::ReadOnly)) {
        result.errorString = input + u": cannot open: "_s + inputFile.errorString();
        return result;
    }
    QImageReader reader(&inputFile);
    reader.setAutoTransform(false);
    const QImage image = reader.read();
    if (image.isNull()) {
        result.errorString = input + u": cannot read picture: "_s + reader.errorString();
        return result;
    }
    inputFile.close();

    const QImage indexed = toIndexed(image, request.transparentColour, request.colourLimit);

    const exports::ImageWriteResult written =
        exports::writeImageAtomically(indexed, result.outputPath, "png");
    if (!written.ok) {
        result.errorString = result.outputPath + u": cannot write: "_s + written.errorString;
        return result;
    }

    if (request.deleteSource && !inputFile.remove()) {
        result.errorString = input + u": written as "_s + result.outputPath +
                             u" but cannot delete the source: "_s + inputFile.errorString();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace vantorel::converter
