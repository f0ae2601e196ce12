// SPDX-License-Identifier: GPL-3.0-or-later
// nconvert end to end: the built program run on pictures in a temporary
// directory, its PNG read back.
#include "tests/support/files.h"
#include "tests/support/program_run.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The colour every snapshot command line names as transparent, and the fill of windowLikePicture.
// The conversion test masks the alpha off before comparing pixels with it, so only its RGB
// matters.
const QRgb Background = qRgb(240, 240, 240);

using vantorel::testsupport::ProgramRun;
using vantorel::testsupport::writeFile;

// Every run starts the built converter at NCONVERT_PATH, which is given at compile time. The
// returned ProgramRun carries the exitCode, standardOutput and standardError that the slots check.
ProgramRun runConverter(const QStringList& arguments) {
    return vantorel::testsupport::runProgram(QStringLiteral(NCONVERT_PATH), arguments);
}

// The same list the snapshot command test expects the window to pass: PNG output, 240 240 240 made
// transparent, at most 256 colours, quiet, and -D to delete the input after success. The input
// path comes last.
QStringList snapshotArguments(const QString& input) {
    return {u"-out"_s,    u"png"_s, u"-transpcolor"_s, u"240"_s, u"240"_s, u"240"_s,
            u"-colors"_s, u"256"_s, u"-quiet"_s,       u"-D"_s,  input};
}

// A window-like picture: background, a dark frame, a near-background grey that
// must stay opaque, and a colour gradient.
QImage windowLikePicture(int gradientColours) {
    // RGB32 has no alpha channel, so every source pixel is opaque and a BMP saved from it carries
    // no transparency of its own.
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Background);
    for (int x = 0; x < 64; ++x) {
        // Top and bottom rows form the dark frame. Its colour matches none of the gradient's
        // colours: for red 64 the gradient's green is 448 % 256 = 192.
        image.setPixel(x, 0, qRgb(64, 64, 64));
        image.setPixel(x, 47, qRgb(64, 64, 64));
    }
    // These two pixels are one step off the background in red, then in blue. They must not be
    // caught by the transparent colour, which only an exact match may hit.
    image.setPixel(5, 5, qRgb(241, 240, 240));
    image.setPixel(6, 5, qRgb(240, 240, 239));
    // Pixel i goes to column i % 60 + 2 and row 10 + i / 60, below the near-greys. For 900 colours
    // that is rows 10 to 24. The (i % 256, i / 256) pair is unique for each i, so all gradient
    // colours differ. For example, i = 300 gives (44, 52, 40).
    for (int i = 0; i < gradientColours; ++i) {
        image.setPixel(i % 60 + 2, 10 + i / 60, qRgb(i % 256, (i * 7) % 256, (i / 256) * 40));
    }
    return image;
}

// The picture is encoded in memory. The result of save is not checked, so a failed save gives an
// empty array.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Writes the least significant byte first, size bytes in all. For example, 54 with size 4 gives 36
// 00 00 00.
void appendLittleEndian(QByteArray& bytes, quint32 value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A BMP of one row of 16-bit pixels with the given red, green and blue masks;
// compression 3 (masks after the 40-byte header) unless masks is empty, which
// means the 5-5-5 layout of compression 0.
QByteArray sixteenBitBmp(const QList<quint16>& pixels, const QList<quint32>& masks) {
    QByteArray rows;
    for (const quint16 pixel : pixels) {
        appendLittleEndian(rows, pixel, 2);
    }
    // BMP rows are padded to a multiple of 4 bytes. One 16-bit pixel (2 bytes) gets 2 zero bytes;
    // four pixels (8 bytes) get none.
    while (rows.size() % 4 != 0) {
        rows.append('\0');
    }
    // 14 bytes of file header plus the 40-byte info header, plus 4 bytes per mask. Three masks
    // give 66; no masks give 54.
    const int dataOffset = 14 + 40 + 4 * static_cast<int>(masks.size());
    QByteArray bytes("BM");
    // File header: the total file size, 4 reserved zero bytes, then the offset of the pixel data.
    appendLittleEndian(bytes, static_cast<quint32>(dataOffset + rows.size()), 4);
    appendLittleEndian(bytes, 0, 4);
    appendLittleEndian(bytes, static_cast<quint32>(dataOffset), 4);
    appendLittleEndian(bytes, 40, 4);
    // Width is the pixel count; the picture is a single row.
    appendLittleEndian(bytes, static_cast<quint32>(pixels.size()), 4);
    appendLittleEndian(bytes, 1, 4); // height
    appendLittleEndian(bytes, 1, 2); // planes
    appendLittleEndian(bytes, 16, 2);
    // Compression 3 means the bit masks follow the header. Compression 0 at 16 bits means the
    // 5-5-5 layout.
    appendLittleEndian(bytes, masks.isEmpty() ? 0 : 3, 4);
    appendLittleEndian(bytes, static_cast<quint32>(rows.size()), 4);
    for (int i = 0; i < 4; ++i) {
        appendLittleEndian(bytes, 0, 4); // resolution, palette sizes
    }
    for (const quint32 mask : masks) {
        appendLittleEndian(bytes, mask, 4);
    }
    // The pixel row follows the headers directly, at dataOffset.
    return bytes + rows;
}

// The 24-bit BMP of a 16x8 picture: 54 bytes of headers and 8 rows of 48 bytes.
QByteArray sixteenByEightBmp() {
    // The row width of 16 × 3 = 48 bytes needs no padding, so the pixel data is 8 × 48 = 384
    // bytes. That is the count the "cut short" reasons below expect.
    QImage image(16, 8, QImage::Format_RGB32);
    image.fill(qRgb(200, 30, 30));
    return encoded(image, "BMP");
}

} // namespace

// Each slot runs the converter as a separate process on files in its own temporary directory. Each
// _data slot supplies the rows for the slot of the same name.
class TestNconvert final : public QObject {
    Q_OBJECT

private slots:
    void convertsToIndexedPngWithTransparentBackground_data();
    void convertsToIndexedPngWithTransparentBackground();
    void writesBesideInputWithExtensionReplaced();
    void rejectsBadCommandLines_data();
    void rejectsBadCommandLines();
    void transparentColourNamesMissingValues_data();
    void transparentColourNamesMissingValues();
    void dashNamedInputAfterDoubleDash();
    void unreadableInputDeletesNothing_data();
    void unreadableInputDeletesNothing();
    void sixteenBitColoursReachFullRange_data();
    void sixteenBitColoursReachFullRange();
    void outputThatIsTheInputDeletesNothing_data();
    void outputThatIsTheInputDeletesNothing();
    void unwritableOutputDeletesNothing();
    void fileSizeLimitNamesTheCause();
    void fullDeviceNamesTheCause();
    void reportsWithoutQuiet();
};

// With 20 gradient colours, the picture has 24 colours (background, frame and two near-greys
// added), which fit the palette as they are. With 900 it has 904, more than 256, so the palette
// must be reduced.
void TestNconvert::convertsToIndexedPngWithTransparentBackground_data() {
    QTest::addColumn<int>("gradientColours");
    QTest::addColumn<bool>("exactColours");
    QTest::newRow("few colours, exact palette") << 20 << true;
    QTest::newRow("many colours, reduced palette") << 900 << false;
}

void TestNconvert::convertsToIndexedPngWithTransparentBackground() {
    QFETCH(int, gradientColours);
    QFETCH(bool, exactColours);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"vtrl_05032015.bmp"_s);
    const QImage original = windowLikePicture(gradientColours);
    QVERIFY(original.save(bmp, "BMP"));

    // Success means exit code 0, nothing printed under -quiet, and the BMP removed by -D.
    const ProgramRun run = runConverter(snapshotArguments(bmp));
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.standardOutput.isEmpty());
    QVERIFY(run.standardError.isEmpty());
    QVERIFY(!QFile::exists(bmp));

    // The output sits beside the input, with .bmp replaced by .png.
    const QImage png(dir.filePath(u"vtrl_05032015.png"_s), "PNG");
    QVERIFY(!png.isNull());
    QCOMPARE(png.format(), QImage::Format_Indexed8);
    QVERIFY(png.colorCount() <= 256);
    QCOMPARE(png.size(), original.size());

    int changed = 0;
    int largestError = 0;
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) {
            const QRgb source = original.pixel(x, y);
            const QRgb converted = png.pixel(x, y);
            // Only RGB is compared, because the PNG pixel carries alpha. Background pixels must be
            // fully transparent; every other pixel must stay fully opaque.
            if ((source & RGB_MASK) == (Background & RGB_MASK)) {
                QCOMPARE(qAlpha(converted), 0);
                continue;
            }
            QCOMPARE(qAlpha(converted), 255);
            // Both sides have alpha 255 here (RGB32 source, and checked just above), so any
            // difference is a changed colour.
            if (converted != source) {
                ++changed;
            }
            // The largest difference in any single channel over all opaque pixels.
            largestError = std::max({largestError, std::abs(qRed(converted) - qRed(source)),
                                     std::abs(qGreen(converted) - qGreen(source)),
                                     std::abs(qBlue(converted) - qBlue(source))});
        }
    }
    // Greys one step off the background stay opaque (checked above) even when
    // the palette is reduced; with few colours nothing moves at all.
    if (exactColours) {
        QCOMPARE(changed, 0);
    } else {
        // 900 scattered colours in 255 boxes: each box spans a few dozen steps.
        QVERIFY(changed > 0);
        // On failure the message shows the actual largest error.
        QVERIFY2(largestError <= 40, qPrintable(QString::number(largestError)));
    }
}

// The directory name contains "bmp" and "; ", and the file name has two dots. Only the final
// extension may change, and the PNG must land in the same directory.
void TestNconvert::writesBesideInputWithExtensionReplaced() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath(u"bmp shots; x"_s));
    const QString bmp = dir.filePath(u"bmp shots; x/vtrl.01.bmp"_s);
    QVERIFY(windowLikePicture(3).save(bmp, "BMP"));

    QCOMPARE(runConverter(snapshotArguments(bmp)).exitCode, 0);
    QVERIFY(QFile::exists(dir.filePath(u"bmp shots; x/vtrl.01.png"_s)));
    QVERIFY(!QFile::exists(bmp));
}

// The slot appends the BMP path to each row. In "colour count missing" the path follows -colors.
// In "two inputs" both other.bmp and the BMP come after "--", so both are inputs.
void TestNconvert::rejectsBadCommandLines_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{u"-out"_s, u"png"_s, u"-resize"_s, u"10"_s};
    QTest::newRow("other format") << QStringList{u"-out"_s, u"jpeg"_s};
    QTest::newRow("no -out") << QStringList{u"-quiet"_s, u"-D"_s};
    QTest::newRow("colour out of range")
        << QStringList{u"-out"_s, u"png"_s, u"-transpcolor"_s, u"240"_s, u"256"_s, u"240"_s};
    QTest::newRow("colour count missing")
        << QStringList{u"-out"_s, u"png"_s, u"-D"_s, u"-colors"_s};
    QTest::newRow("too many colours") << QStringList{u"-out"_s, u"png"_s, u"-colors"_s, u"300"_s};
    QTest::newRow("two inputs") << QStringList{u"-out"_s, u"png"_s, u"--"_s, u"other.bmp"_s};
}

void TestNconvert::rejectsBadCommandLines() {
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"a.bmp"_s);
    QVERIFY(windowLikePicture(3).save(bmp, "BMP"));

    // Every rejection leaves a positive exit code, a message on stderr, the input in place and no
    // PNG.
    const ProgramRun run = runConverter(arguments << bmp);
    QVERIFY(run.exitCode > 0);
    QVERIFY(!run.standardError.isEmpty());
    QVERIFY(QFile::exists(bmp));
    QVERIFY(!QFile::exists(dir.filePath(u"a.png"_s)));
}

// These messages must match exactly, from the start of stderr.
void TestNconvert::transparentColourNamesMissingValues_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("two of three") << QStringList{u"1"_s, u"2"_s}
                                  << QByteArray(
                                         "-transpcolor needs three values R G B, only 2 given");
    QTest::newRow("none") << QStringList()
                          << QByteArray("-transpcolor needs three values R G B, none is given");
    QTest::newRow("out of range") << QStringList{u"1"_s, u"256"_s, u"3"_s}
                                  << QByteArray("-transpcolor values must lie in 0..255, not 256");
}

void TestNconvert::transparentColourNamesMissingValues() {
    QFETCH(QStringList, values);
    QFETCH(QByteArray, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"file.bmp"_s);
    QVERIFY(windowLikePicture(3).save(bmp, "BMP"));

    // The values sit directly before the path, so the path is the next argument after them. For
    // "two of three", "1 2" is followed by the path, which must not be taken as the third value.
    // -D is given, yet the BMP has to stay. Exit code 2 marks a bad command line, where unreadable
    // input gives 1.
    const ProgramRun run =
        runConverter(QStringList{u"-out"_s, u"png"_s, u"-D"_s, u"-transpcolor"_s} + values << bmp);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.standardError.startsWith(QByteArray("nconvert: " + message + '\n')),
             run.standardError.constData());
    QVERIFY(QFile::exists(bmp));
}

void TestNconvert::dashNamedInputAfterDoubleDash() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(windowLikePicture(3).save(dir.filePath(u"-D.bmp"_s), "BMP"));

    // The working directory is the temporary directory, so "-D.bmp" is a relative name. It is only
    // treated as a name because it follows "--".
    const ProgramRun run = vantorel::testsupport::runProgram(
        QStringLiteral(NCONVERT_PATH), {u"-out"_s, u"png"_s, u"-quiet"_s, u"--"_s, u"-D.bmp"_s},
        [&](QProcess& process) { process.setWorkingDirectory(dir.path()); });
    QCOMPARE(run.exitCode, 0);
    QVERIFY(QFile::exists(dir.filePath(u"-D.png"_s)));
    QVERIFY(QFile::exists(dir.filePath(u"-D.bmp"_s))); // "-D" was a name, not the option
}

void TestNconvert::unreadableInputDeletesNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QByteArray>("reason");
    // 54 header bytes plus 384 pixel bytes, 438 in all.
    const QByteArray whole = sixteenByEightBmp();
    QByteArray offsetBeyondEnd = whole;
    // Bytes 10 to 13 of a BMP hold the little-endian pixel data offset. Setting byte 11 to 0xFF
    // adds 0xFF00 = 65280, far past the 438-byte file.
    offsetBeyondEnd[11] = static_cast<char>(0xFF);
    QByteArray paletteCutShort =
        encoded(windowLikePicture(3).convertToFormat(QImage::Format_Indexed8), "BMP");
    // Keeps both headers and 5 palette bytes, so the second 4-byte palette entry stops after 1
    // byte.
    paletteCutShort.truncate(14 + 40 + 5);
    // The red mask 0xFFC0 covers bits 6 to 15, which is ten bits.
    QByteArray tenBitMasks = sixteenBitBmp({0xFFFF}, {0xFFC0, 0x3F, 0});
    QByteArray twoPlanes = whole;
    // Byte 26 is the low byte of the planes field (14 + 12).
    twoPlanes[26] = 2;
    // Run-length coded (compression 1 for 8 bits, 2 for 4): one run of two
    // pixels, then the data ends without its end-of-picture mark.
    QByteArray runLength =
        encoded(windowLikePicture(3).convertToFormat(QImage::Format_Indexed8), "BMP");
    // Byte 28 holds the bits per pixel and byte 30 the compression. The code covers both 8-bit and
    // 4-bit output of the BMP writer.
    runLength[30] = runLength[28] == 8 ? 1 : 2;
    // Cuts the file at the pixel offset read from bytes 10 and 11. Then one run of two pixels of
    // index 1 and an end-of-line escape follow, with no end-of-picture escape.
    runLength.truncate(static_cast<qsizetype>(static_cast<uchar>(runLength[10])) |
                       static_cast<qsizetype>(static_cast<uchar>(runLength[11])) << 8);
    runLength.append("\x02\x01\x00\x00", 4);

    // present is false, so the slot never writes this file.
    QTest::newRow("missing") << QByteArray() << false << QByteArray("cannot open");
    QTest::newRow("garbage") << QByteArray("not a picture at all") << true
                             << QByteArray("not a BMP picture");
    QTest::newRow("truncated BMP header")
        << QByteArray("BM\x36\x00\x00\x00", 6) << true << QByteArray("BMP header cut short");
    QTest::newRow("24-bit pixel data cut short")
        << whole.left(54 + 50) << true
        << QByteArray("pixel data cut short: the file holds 50 of the 384 bytes");
    // chopped(1) drops the last byte: 383 of 384.
    QTest::newRow("24-bit pixel data one byte short")
        << whole.chopped(1) << true << QByteArray("holds 383 of the 384 bytes");
    QTest::newRow("PNG named .bmp") << encoded(windowLikePicture(3), "PNG") << true
                                    << QByteArray("not a BMP picture but PNG data");
    QTest::newRow("pixel offset beyond the end")
        << offsetBeyondEnd << true << QByteArray("lies beyond the end of the file");
    QTest::newRow("palette cut short")
        << paletteCutShort << true << QByteArray("BMP palette cut short");
    QTest::newRow("masks of ten bits")
        << tenBitMasks << true << QByteArray("masks of more than 8 bits");
    QTest::newRow("two colour planes") << twoPlanes << true << QByteArray("2 colour planes");
    QTest::newRow("run-length data without end mark")
        << runLength << true << QByteArray("cut short before its end mark");
}

// Unreadable input gives exit code 1, a message naming the file and the reason, the file left byte
// for byte despite -D, and no PNG.
void TestNconvert::unreadableInputDeletesNothing() {
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QFETCH(QByteArray, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"broken.bmp"_s);
    if (present) {
        QVERIFY(writeFile(bmp, content));
    }
    const ProgramRun run = runConverter(snapshotArguments(bmp));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.standardError.contains("broken.bmp"), run.standardError.constData());
    QVERIFY2(run.standardError.contains(reason), run.standardError.constData());
    QCOMPARE(QFile::exists(bmp), present);
    if (present) {
        QCOMPARE(vantorel::testsupport::readFile(bmp), content);
    }
    QVERIFY(!QFile::exists(dir.filePath(u"broken.png"_s)));
}

// Channels narrower than 8 bits must be scaled so that their maximum reaches 255. For example,
// 4-4-4 red 0xF must become 255, not 240.
void TestNconvert::sixteenBitColoursReachFullRange_data() {
    QTest::addColumn<QByteArray>("bmp");
    // White, the brightest red, green and blue of each layout.
    QTest::newRow("5-6-5") << sixteenBitBmp({0xFFFF, 0xF800, 0x07E0, 0x001F},
                                            {0xF800, 0x07E0, 0x001F});
    // Compression 0 at 16 bits implies 5-5-5, where red is 0x7C00.
    QTest::newRow("5-5-5 uncompressed") << sixteenBitBmp({0x7FFF, 0x7C00, 0x03E0, 0x001F}, {});
    QTest::newRow("4-4-4") << sixteenBitBmp({0x0FFF, 0x0F00, 0x00F0, 0x000F},
                                            {0x0F00, 0x00F0, 0x000F});
}

void TestNconvert::sixteenBitColoursReachFullRange() {
    QFETCH(QByteArray, bmp);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"shot.bmp"_s);
    QVERIFY(writeFile(path, bmp));

    // White is named as the transparent colour, so pixel 0 must become transparent. No -colors is
    // given.
    const ProgramRun run = runConverter({u"-out"_s, u"png"_s, u"-transpcolor"_s, u"255"_s, u"255"_s,
                                         u"255"_s, u"-quiet"_s, u"-D"_s, path});
    QCOMPARE(run.exitCode, 0);
    const QImage png(dir.filePath(u"shot.png"_s), "PNG");
    QCOMPARE(png.size(), QSize(4, 1));
    QCOMPARE(qAlpha(png.pixel(0, 0)), 0); // white matched the transparent colour
    QCOMPARE(png.pixel(1, 0), qRgb(255, 0, 0));
    QCOMPARE(png.pixel(2, 0), qRgb(0, 255, 0));
    QCOMPARE(png.pixel(3, 0), qRgb(0, 0, 255));
}

// The PNG name already points at the input file, through the same name, a symbolic link or a hard
// link. Comparing names alone would miss the two link rows.
void TestNconvert::outputThatIsTheInputDeletesNothing_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("hard");
    // The PNG's name is taken already by the input itself, or by a link to it.
    QTest::newRow("input named .png") << u"shot.png"_s << QString() << false;
    QTest::newRow("PNG name a symbolic link to the input")
        << u"shot.bmp"_s << u"shot.png"_s << false;
    QTest::newRow("PNG name a hard link to the input") << u"shot.bmp"_s << u"shot.png"_s << true;
}

void TestNconvert::outputThatIsTheInputDeletesNothing() {
    QFETCH(QString, input);
    QFETCH(QString, link);
    QFETCH(bool, hard);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(input);
    QVERIFY(windowLikePicture(3).save(path, "BMP"));
    const QByteArray before = vantorel::testsupport::readFile(path);
    // Links are made with POSIX link and symlink, both using the absolute input path.
    if (!link.isEmpty()) {
        const QByteArray target = QFile::encodeName(path);
        const QByteArray name = QFile::encodeName(dir.filePath(link));
        QCOMPARE(hard ? ::link(target.constData(), name.constData())
                      : ::symlink(target.constData(), name.constData()),
                 0);
    }

    // The converter must refuse with exit code 1 and leave the input's bytes as they were.
    const ProgramRun run = runConverter(snapshotArguments(path));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.standardError.contains("input and output would be the same file"),
             run.standardError.constData());
    QCOMPARE(vantorel::testsupport::readFile(path), before);
}

void TestNconvert::unwritableOutputDeletesNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"a.bmp"_s);
    QVERIFY(windowLikePicture(3).save(bmp, "BMP"));
    // A directory in the PNG's place cannot be replaced by a file.
    QVERIFY(QDir(dir.path()).mkdir(u"a.png"_s));

    // Failing to write the PNG must leave the BMP, even with -D, and the directory must stay a
    // directory.
    const ProgramRun run = runConverter(snapshotArguments(bmp));
    QVERIFY(run.exitCode > 0);
    QVERIFY(run.standardError.contains("a.png"));
    QVERIFY(QFile::exists(bmp));
    QVERIFY(QFileInfo(dir.filePath(u"a.png"_s)).isDir());
}

void TestNconvert::fileSizeLimitNamesTheCause() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"a.bmp"_s);
    QVERIFY(windowLikePicture(900).save(bmp, "BMP"));

    // The limit alone, as "ulimit -f" sets it: the converter itself must keep
    // the signal from ending it.
    const ProgramRun run = vantorel::testsupport::runProgram(
        QStringLiteral(NCONVERT_PATH), snapshotArguments(bmp), [](QProcess& process) {
            // The modifier runs in the child between fork and exec. It restores the default action
            // of SIGXFSZ, which ends the process. It lowers only the soft limit to 512 bytes and
            // keeps the hard limit read by getrlimit.
            process.setChildProcessModifier([] {
                ::signal(SIGXFSZ, SIG_DFL);
                rlimit limit{};
                ::getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = 512;
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        });
    // Exit code 1, with the system's text for the file size error after the PNG name.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.standardError.contains("a.png: cannot write: File too large"),
             run.standardError.constData());
    QVERIFY(QFile::exists(bmp));
    // Hidden files are listed too, so no partial PNG or leftover temporary file may remain, only
    // the BMP.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.bmp"_s});
}

void TestNconvert::fullDeviceNamesTheCause() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"a.bmp"_s);
    QVERIFY(windowLikePicture(3).save(bmp, "BMP"));
    // The full device's numbers, in the test's own folder, in the PNG's place:
    // every write to it fails as on a full disk.
    if (::mknod(QFile::encodeName(dir.filePath(u"a.png"_s)).constData(), S_IFCHR | 0666,
                makedev(1, 7)) != 0) {
        QSKIP("device nodes cannot be made here (not root)");
    }

    const ProgramRun run = runConverter(snapshotArguments(bmp));
    // Exit code 1 with the no-space text. The BMP stays, and the device node is neither removed
    // nor replaced.
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.standardError.contains("a.png: cannot write: No space left on device"),
             run.standardError.constData());
    QVERIFY(QFile::exists(bmp));
    QVERIFY(QFileInfo(dir.filePath(u"a.png"_s)).exists());
    // System entries are listed too, so nothing but these two entries may be left in the folder.
    QCOMPARE(QDir(dir.path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{u"a.bmp"_s, u"a.png"_s}));
}

void TestNconvert::reportsWithoutQuiet() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"a.bmp"_s);
    QVERIFY(windowLikePicture(3).save(bmp, "BMP"));
    // Without -quiet, a successful run prints a line naming the PNG on stdout.
    const ProgramRun run = runConverter({u"-out"_s, u"png"_s, bmp});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.standardOutput.contains("a.png"));
    QVERIFY(QFile::exists(bmp)); // no -D: the source stays
}

// Runs the slots without creating a GUI application object.
QTEST_GUILESS_MAIN(TestNconvert)
#include "test_nconvert.moc"
