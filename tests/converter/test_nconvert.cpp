// nconvert end to end: the built program run on pictures in a temporary
// directory, its PNG read back.
#include "tests/support/program_run.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

const QRgb Background = qRgb(240, 240, 240);

using vantorel::testsupport::ProgramRun;

ProgramRun runConverter(const QStringList& arguments) {
    return vantorel::testsupport::runProgram(QStringLiteral(NCONVERT_PATH), arguments);
}

QStringList snapshotArguments(const QString& input) {
    return {u"-out"_s,    u"png"_s, u"-transpcolor"_s, u"240"_s, u"240"_s, u"240"_s,
            u"-colors"_s, u"256"_s, u"-quiet"_s,       u"-D"_s,  input};
}

// A window-like picture: background, a dark frame, a near-background grey that
// must stay opaque, and a colour gradient.
QImage windowLikePicture(int gradientColours) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Background);
    for (int x = 0; x < 64; ++x) {
        image.setPixel(x, 0, qRgb(64, 64, 64));
        image.setPixel(x, 47, qRgb(64, 64, 64));
    }
    image.setPixel(5, 5, qRgb(241, 240, 240));
    image.setPixel(6, 5, qRgb(240, 240, 239));
    for (int i = 0; i < gradientColours; ++i) {
        image.setPixel(i % 60 + 2, 10 + i / 60, qRgb(i % 256, (i * 7) % 256, (i / 256) * 40));
    }
    return image;
}

} // namespace

class TestNconvert final : public QObject {
    Q_OBJECT

private slots:
    void convertsToIndexedPngWithTransparentBackground_data();
    void convertsToIndexedPngWithTransparentBackground();
    void writesBesideInputWithExtensionReplaced();
    void rejectsBadCommandLines_data();
    void rejectsBadCommandLines();
    void unreadableInputDeletesNothing_data();
    void unreadableInputDeletesNothing();
    void unwritableOutputDeletesNothing();
    void reportsWithoutQuiet();
};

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

    const ProgramRun run = runConverter(snapshotArguments(bmp));
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.standardOutput.isEmpty());
    QVERIFY(run.standardError.isEmpty());
    QVERIFY(!QFile::exists(bmp));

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
            if ((source & RGB_MASK) == (Background & RGB_MASK)) {
                QCOMPARE(qAlpha(converted), 0);
                continue;
            }
            QCOMPARE(qAlpha(converted), 255);
            if (converted != source) {
                ++changed;
            }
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
        QVERIFY2(largestError <= 40, qPrintable(QString::number(largestError)));
    }
}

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
}

void TestNconvert::rejectsBadCommandLines() {
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"a.bmp"_s);
    QVERIFY(windowLikePicture(3).save(bmp, "BMP"));

    const ProgramRun run = runConverter(arguments << bmp);
    QVERIFY(run.exitCode > 0);
    QVERIFY(!run.standardError.isEmpty());
    QVERIFY(QFile::exists(bmp));
    QVERIFY(!QFile::exists(dir.filePath(u"a.png"_s)));
}

void TestNconvert::unreadableInputDeletesNothing_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("garbage") << QByteArray("not a picture at all") << true;
    QTest::newRow("truncated BMP header") << QByteArray("BM\x36\x00\x00\x00", 6) << true;
}

void TestNconvert::unreadableInputDeletesNothing() {
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"broken.bmp"_s);
    if (present) {
        QFile file(bmp);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const ProgramRun run = runConverter(snapshotArguments(bmp));
    QVERIFY(run.exitCode > 0);
    QVERIFY(run.standardError.contains("broken.bmp"));
    QCOMPARE(QFile::exists(bmp), present);
    QVERIFY(!QFile::exists(dir.filePath(u"broken.png"_s)));
}

void TestNconvert::unwritableOutputDeletesNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"a.bmp"_s);
    QVERIFY(windowLikePicture(3).save(bmp, "BMP"));
    // A directory in the PNG's place cannot be replaced by a file.
    QVERIFY(QDir(dir.path()).mkdir(u"a.png"_s));

    const ProgramRun run = runConverter(snapshotArguments(bmp));
    QVERIFY(run.exitCode > 0);
    QVERIFY(run.standardError.contains("a.png"));
    QVERIFY(QFile::exists(bmp));
    QVERIFY(QFileInfo(dir.filePath(u"a.png"_s)).isDir());
}

void TestNconvert::reportsWithoutQuiet() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bmp = dir.filePath(u"a.bmp"_s);
    QVERIFY(windowLikePicture(3).save(bmp, "BMP"));
    const ProgramRun run = runConverter({u"-out"_s, u"png"_s, bmp});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.standardOutput.contains("a.png"));
    QVERIFY(QFile::exists(bmp)); // no -D: the source stays
}

QTEST_GUILESS_MAIN(TestNconvert)
#include "test_nconvert.moc"
