// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshot's names, its BMP, and the converter launcher run against a
// stand-in converter that records its arguments.
#include "export/snapshot.h"
#include "tests/support/path_override.h"
#include "tests/support/stand_in_converter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using vantorel::exports::ConverterLauncher;
using vantorel::testsupport::recordedArguments;
using vantorel::testsupport::writeStandInConverter;

// Tests four snapshot helpers. They name a day's bitmap, derive PNG paths from it and save the
// bitmap. The fourth is ConverterLauncher, which finds an external converter beside the program or
// on PATH, runs it and reports through conversionFinished with the bitmap path, exit code and exit
// status.
class TestSnapshot final : public QObject {
    Q_OBJECT

private slots:
    void snapshotPath_data();
    void snapshotPath();
    void pngPaths_data();
    void pngPaths();
    void bitmapSaved();
    void bitmapFailureKeepsEarlierPicture();
    void argumentsArriveWhole();
    void programDirectoryComesFirst();
    void missingConverter();
    void failingConverterReportsExitCode();
    void conversionOutlivesLauncher();
};

void TestSnapshot::snapshotPath_data() {
    QTest::addColumn<QString>("imageDirectory");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");
    // The name is the directory string, then "vtrl_", then the date as ddMMyyyy; 5 March 2015
    // gives "05032015".
    QTest::newRow("5 March 2015") << u"/pics/"_s << QDate(2015, 3, 5)
                                  << u"/pics/vtrl_05032015.bmp"_s;
    // No separator is inserted, so a directory without a trailing slash is glued straight onto the
    // prefix.
    QTest::newRow("prefix glued") << u"/pics"_s << QDate(2015, 3, 5) << u"/picsvtrl_05032015.bmp"_s;
    // An empty directory yields a bare file name, relative to the working directory.
    QTest::newRow("empty directory") << QString() << QDate(2026, 12, 31) << u"vtrl_31122026.bmp"_s;
    // The directory text is kept exactly as given, backslashes and case included.
    QTest::newRow("upper case from conf.ini")
        << u"C:\\PICS\\"_s << QDate(2015, 11, 9) << u"C:\\PICS\\vtrl_09112015.bmp"_s;
}

void TestSnapshot::snapshotPath() {
    QFETCH(QString, imageDirectory);
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    QCOMPARE(vantorel::exports::snapshotPath(imageDirectory, date), expected);
    // One name per day: a later snapshot of the same day gets the same name.
    QCOMPARE(vantorel::exports::snapshotPath(imageDirectory, date), expected);
}

void TestSnapshot::pngPaths_data() {
    QTest::addColumn<QString>("bmp");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << u"/pics/vtrl_05032015.bmp"_s << u"/pics/vtrl_05032015.png"_s
                           << u"/pics/vtrl_05032015.png"_s;
    // convertedPngPath only swaps the extension. convertedPngStatusPath also turns a directory
    // named "bmp" into "png".
    QTest::newRow("bmp in a directory")
        << u"/bmp/vtrl_05032015.bmp"_s << u"/bmp/vtrl_05032015.png"_s
        << u"/png/vtrl_05032015.png"_s;
    // The upper-case "BMP" directory is not mapped, so both paths stay in it.
    QTest::newRow("upper case BMP kept") << u"/BMP/x.bmp"_s << u"/BMP/x.png"_s << u"/BMP/x.png"_s;
    // The extension swap is driven by the file name, not by a dot in a directory.
    QTest::newRow("dot in directory")
        << u"/a.b/vtrl_x.bmp"_s << u"/a.b/vtrl_x.png"_s << u"/a.b/vtrl_x.png"_s;
}

void TestSnapshot::pngPaths() {
    QFETCH(QString, bmp);
    QFETCH(QString, written);
    QFETCH(QString, shown);
    QCOMPARE(vantorel::exports::convertedPngPath(bmp), written);
    QCOMPARE(vantorel::exports::convertedPngStatusPath(bmp), shown);
}

void TestSnapshot::bitmapSaved() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An odd width and one marked pixel let the read-back check both the size and where each pixel
    // lands.
    QImage image(61, 40, QImage::Format_RGB32);
    image.fill(qRgb(240, 240, 240));
    image.setPixel(3, 4, qRgb(1, 2, 3));
    const QString path = dir.filePath(u"vtrl_05032015.bmp"_s);
    const auto result = vantorel::exports::saveSnapshotBitmap(image, path);
    QVERIFY(result.ok);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // "BM" is the BMP file signature, so the content really is a bitmap and not just named like
    // one.
    QCOMPARE(file.read(2), QByteArray("BM"));
    file.close();
    const QImage back(path, "BMP");
    QCOMPARE(back.size(), image.size());
    QCOMPARE(back.pixel(3, 4), qRgb(1, 2, 3));
    QCOMPARE(back.pixel(0, 0), qRgb(240, 240, 240));
}

void TestSnapshot::bitmapFailureKeepsEarlierPicture() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::black);

    // Saving into a directory that does not exist must fail and give a non-empty reason.
    const auto missing = vantorel::exports::saveSnapshotBitmap(
        image, dir.filePath(u"no such dir/vtrl_05032015.bmp"_s));
    QVERIFY(!missing.ok);
    QVERIFY(!missing.errorString.isEmpty());

    const QString path = dir.filePath(u"vtrl_05032015.bmp"_s);
    QVERIFY(vantorel::exports::saveSnapshotBitmap(image, path).ok);
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // A null image must be refused without touching the file already at that path, so the picture
    // saved just before survives byte for byte.
    const auto nullImage = vantorel::exports::saveSnapshotBitmap(QImage(), path);
    QVERIFY(!nullImage.ok);
    QFile after(path);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

void TestSnapshot::argumentsArriveWhole() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString bin = dir.filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(bin));
    const QString record = dir.filePath(u"arguments"_s);
    QVERIFY(writeStandInConverter(bin, record, 0));
    // The launcher's program directory does not exist, so the converter can only be found through
    // the PATH set up by PathOverride.
    const vantorel::testsupport::PathOverride path(bin);

    ConverterLauncher launcher(dir.filePath(u"empty program dir"_s));
    QSignalSpy finished(&launcher, &ConverterLauncher::conversionFinished);
    // Spaces, a semicolon, command substitution and quotes would be split or run by a shell. The
    // recorded arguments must hold the path as one unchanged argument.
    const QString bmp = u"/my pics; rm -rf x/$(id) 'q'/vtrl_05032015.bmp"_s;
    QCOMPARE(launcher.start(bmp), ConverterLauncher::StartResult::Started);
    // The conversion runs asynchronously; the spy waits up to 30 seconds for conversionFinished.
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().at(0).toString(), bmp);
    QCOMPARE(finished.first().at(1).toInt(), 0);
    QCOMPARE(finished.first().at(2).value<QProcess::ExitStatus>(), QProcess::NormalExit);
    // The converter receives a fixed option list with the transparent colour given as three
    // separate numbers, and the bitmap path always comes last.
    QCOMPARE(recordedArguments(record),
             (QStringList{u"-out"_s, u"png"_s, u"-transpcolor"_s, u"240"_s, u"240"_s, u"240"_s,
                          u"-colors"_s, u"256"_s, u"-quiet"_s, u"-D"_s, bmp}));
}

void TestSnapshot::programDirectoryComesFirst() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString programDir = dir.filePath(u"program"_s);
    const QString pathDir = dir.filePath(u"path"_s);
    QVERIFY(QDir().mkpath(programDir));
    QVERIFY(QDir().mkpath(pathDir));
    QVERIFY(writeStandInConverter(programDir, dir.filePath(u"beside"_s), 0));
    QVERIFY(writeStandInConverter(pathDir, dir.filePath(u"on path"_s), 0));
    const vantorel::testsupport::PathOverride path(pathDir);

    ConverterLauncher beside(programDir);
    // A converter in the program directory is chosen over one on PATH.
    QCOMPARE(beside.findConverter(), programDir + u"/nconvert"_s);
    ConverterLauncher onPath(dir.filePath(u"nothing here"_s));
    // When the program directory has none, the lookup falls back to PATH.
    QCOMPARE(onPath.findConverter(), pathDir + u"/nconvert"_s);
}

void TestSnapshot::missingConverter() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // PATH and the program directory both point at an empty directory, so no converter exists
    // anywhere.
    const vantorel::testsupport::PathOverride path(dir.path());
    ConverterLauncher launcher(dir.path());
    QSignalSpy finished(&launcher, &ConverterLauncher::conversionFinished);
    QCOMPARE(launcher.start(dir.filePath(u"vtrl_05032015.bmp"_s)),
             ConverterLauncher::StartResult::NotFound);
    QVERIFY(!launcher.errorString().isEmpty());
    // NotFound must come with a reason and no conversionFinished signal; the 200 ms wait makes
    // sure none arrives late.
    QVERIFY(!finished.wait(200));
}

void TestSnapshot::failingConverterReportsExitCode() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeStandInConverter(dir.path(), dir.filePath(u"arguments"_s), 3));
    ConverterLauncher launcher(dir.path());
    QSignalSpy finished(&launcher, &ConverterLauncher::conversionFinished);
    QCOMPARE(launcher.start(dir.filePath(u"vtrl_05032015.bmp"_s)),
             ConverterLauncher::StartResult::Started);
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().at(1).toInt(), 3);
}

void TestSnapshot::conversionOutlivesLauncher() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString record = dir.filePath(u"arguments"_s);
    QVERIFY(writeStandInConverter(dir.path(), record, 0, u"0.5"_s));
    {
        ConverterLauncher launcher(dir.path());
        QCOMPARE(launcher.start(dir.filePath(u"vtrl_05032015.bmp"_s)),
                 ConverterLauncher::StartResult::Started);
    } // the window closes while the converter still works
    // Destroying the launcher must not stop the converter. The record is absent right after, yet
    // must appear later with the bitmap path last.
    QVERIFY(!QFile::exists(record));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 30000);
    QCOMPARE(recordedArguments(record).last(), dir.filePath(u"vtrl_05032015.bmp"_s));
}

// QTEST_GUILESS_MAIN provides a core application, whose event loop QProcess and QSignalSpy::wait
// need.
QTEST_GUILESS_MAIN(TestSnapshot)
#include "test_snapshot.moc"
