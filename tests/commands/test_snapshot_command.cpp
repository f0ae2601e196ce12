// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshot button: BMP, status line, converter start and its end, with
// the real nconvert and with stand-ins that record their arguments.
#include "tests/support/path_override.h"
#include "tests/support/stand_in_converter.h"
#include "tests/support/window_fixture.h"
#include "ui/message_box.h"
#include "ui/snapshot_command.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport = vantorel::testsupport;

using namespace Qt::StringLiterals;
using vantorel::ui::SnapshotCommand;

namespace {

const QDate FifthOfMarch(2015, 3, 5);

// The window's own snapshot command, pointed at converterDirectory (searched
// before PATH) and at the fifth of March 2015.
SnapshotCommand* snapshotCommand(vantorel::ui::MainWindow& window,
                                 const QString& converterDirectory) {
    auto* command = window.findChild<SnapshotCommand*>();
    if (command != nullptr) {
        command->setProgramDirectory(converterDirectory);
        command->setToday([] { return FifthOfMarch; });
    }
    return command;
}

void clickSnapshotButton(vantorel::ui::MainWindow& window) {
    auto* button = window.findChild<QPushButton*>(u"snapshotButton"_s);
    QVERIFY(button != nullptr);
    button->click();
}

} // namespace

class TestSnapshotCommand final : public QObject {
    Q_OBJECT

private slots:
    void convertedWithOurConverter();
    void argumentsArriveWhole();
    void missingConverterShowsMessageOnce();
    void failingConverterNeverReportedAsSuccess();
    void sameDayKeepsEverySnapshot();
    void unwritableImageDirectory();
};

void TestSnapshotCommand::convertedWithOurConverter() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "bmp" in a directory name: the status text shows "png" there too, while
    // the converter writes beside the BMP.
    const QString program = dir.filePath(u"bmp dir"_s);
    QVERIFY(QDir().mkpath(program));
    QVERIFY(QFile::link(QStringLiteral(NCONVERT_PATH), program + u"/nconvert"_s));
    const testsupport::PathOverride path(dir.filePath(u"nothing"_s));
    const auto window = testsupport::newWindow(program);
    QVERIFY(snapshotCommand(*window, program) != nullptr);
    window->statusLine().showMessage(u"before the click"_s);

    clickSnapshotButton(*window);
    const QString bmp = program + u"/vtrl_05032015.bmp"_s;
    QCOMPARE(window->statusLine().fullText(), bmp + u" saved"_s);
    const QImage canvas = window->canvas().image();
    QCOMPARE(canvas.size(), window->clientArea()->size());

    QTRY_COMPARE_WITH_TIMEOUT(
        window->statusLine().fullText(),
        dir.filePath(u"png dir/vtrl_05032015.png"_s) + u" converted and saved"_s, 30000);
    QVERIFY(!QFile::exists(bmp));
    const QImage png(program + u"/vtrl_05032015.png"_s, "PNG");
    QCOMPARE(png.format(), QImage::Format_Indexed8);
    QCOMPARE(png.size(), window->clientArea()->size());
    // The window background is transparent. The picture shows the status line
    // as it was before the click: the short grey text, not the long path.
    QCOMPARE(qAlpha(png.pixel(2, 2)), 0);
    const auto opaqueIn = [&png](int left, int right) {
        int opaque = 0;
        for (int x = left; x < right; ++x) {
            for (int y = 624; y < 641; ++y) {
                opaque += qAlpha(png.pixel(x, y)) == 255 ? 1 : 0;
            }
        }
        return opaque;
    };
    QVERIFY(opaqueIn(40, 140) > 20);
    QCOMPARE(opaqueIn(200, 425), 0);
}

void TestSnapshotCommand::argumentsArriveWhole() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath(u"my pics; rm -rf x"_s);
    QVERIFY(QDir().mkpath(program));
    const QString bin = dir.filePath(u"bin"_s);
    QVERIFY(QDir().mkpath(bin));
    const QString record = dir.filePath(u"arguments"_s);
    QVERIFY(testsupport::writeStandInConverter(bin, record, 0));
    const testsupport::PathOverride path(bin);
    const auto window = testsupport::newWindow(program);
    QVERIFY(snapshotCommand(*window, dir.filePath(u"empty"_s)) != nullptr);

    clickSnapshotButton(*window);
    const QString bmp = program + u"/vtrl_05032015.bmp"_s;
    QTRY_VERIFY_WITH_TIMEOUT(window->statusLine().fullText() != bmp + u" saved"_s, 30000);
    QCOMPARE(QString::fromUtf8(testsupport::readFile(record)).split(u'\n'),
             (QStringList{u"-out"_s, u"png"_s, u"-transpcolor"_s, u"240"_s, u"240"_s, u"240"_s,
                          u"-colors"_s, u"256"_s, u"-quiet"_s, u"-D"_s, bmp, QString()}));
    // The stand-in wrote no PNG: that is no success either.
    QVERIFY(!window->statusLine().fullText().contains(u"converted and saved"_s));
    QVERIFY(window->statusLine().fullText().startsWith(bmp + u" could not be converted"_s));
}

void TestSnapshotCommand::missingConverterShowsMessageOnce() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const testsupport::PathOverride path(dir.path());
    const auto window = testsupport::newWindow(dir.path());
    QVERIFY(snapshotCommand(*window, dir.path()) != nullptr);
    const vantorel::ui::MessageBoxRecorder boxes;

    clickSnapshotButton(*window);
    const QString bmp = dir.filePath(u"vtrl_05032015.bmp"_s);
    QCOMPARE(boxes.calls().size(), 1);
    QCOMPARE(boxes.calls().first().text, u"nconvert.exe not found"_s);
    QCOMPARE(boxes.calls().first().title, u"Error"_s);
    QCOMPARE(boxes.calls().first().icon, QMessageBox::Information);
    QCOMPARE(window->statusLine().fullText(), bmp + u" saved"_s);
    QVERIFY(QImage(bmp, "BMP").size() == window->clientArea()->size());
}

void TestSnapshotCommand::failingConverterNeverReportedAsSuccess() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(testsupport::writeStandInConverter(dir.path(), dir.filePath(u"arguments"_s), 3));
    // A PNG left from an earlier snapshot of the day must not make a failure
    // look like success, and stays as it was.
    QVERIFY(testsupport::writeFile(dir.filePath(u"vtrl_05032015.png"_s), "old"));
    const auto window = testsupport::newWindow(dir.path());
    QVERIFY(snapshotCommand(*window, dir.path()) != nullptr);
    const vantorel::ui::MessageBoxRecorder boxes;

    clickSnapshotButton(*window);
    const QString bmp = dir.filePath(u"vtrl_05032015-2.bmp"_s);
    QTRY_VERIFY_WITH_TIMEOUT(window->statusLine().fullText() != bmp + u" saved"_s, 30000);
    QCOMPARE(window->statusLine().fullText(),
             bmp + u" could not be converted: nconvert exit status 3"_s);
    QVERIFY(boxes.calls().isEmpty());
    QCOMPARE(testsupport::readFile(dir.filePath(u"vtrl_05032015.png"_s)), QByteArray("old"));
}

// A later snapshot of the same day never takes the place of an earlier one,
// whether that is still a BMP or was converted to a PNG already: the first
// keeps the day's name, later ones add -2, -3, ...
void TestSnapshotCommand::sameDayKeepsEverySnapshot() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const testsupport::PathOverride path(dir.path());
    const auto window = testsupport::newWindow(dir.path());
    auto* command = snapshotCommand(*window, dir.path());
    QVERIFY(command != nullptr);
    const vantorel::ui::MessageBoxRecorder boxes;
    const QDir images(dir.path());

    clickSnapshotButton(*window);
    QCOMPARE(images.entryList(QDir::Files), QStringList{u"vtrl_05032015.bmp"_s});
    // The first was converted: its PNG holds the day's name now.
    QVERIFY(
        QFile::rename(dir.filePath(u"vtrl_05032015.bmp"_s), dir.filePath(u"vtrl_05032015.png"_s)));
    window->statusLine().showMessage(u"in between"_s);
    clickSnapshotButton(*window);
    QCOMPARE(window->statusLine().fullText(), dir.filePath(u"vtrl_05032015-2.bmp"_s) + u" saved"_s);
    clickSnapshotButton(*window);
    QCOMPARE(
        images.entryList(QDir::Files, QDir::Name),
        (QStringList{u"vtrl_05032015-2.bmp"_s, u"vtrl_05032015-3.bmp"_s, u"vtrl_05032015.png"_s}));

    command->setToday([] { return QDate(2015, 11, 9); });
    clickSnapshotButton(*window);
    QVERIFY(images.exists(u"vtrl_09112015.bmp"_s));
}

void TestSnapshotCommand::unwritableImageDirectory() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString record = dir.filePath(u"arguments"_s);
    QVERIFY(testsupport::writeStandInConverter(dir.path(), record, 0));
    const QString program = dir.filePath(u"program"_s);
    QVERIFY(QDir().mkpath(program));
    const auto window = testsupport::newWindow(program);
    QVERIFY(snapshotCommand(*window, dir.path()) != nullptr);
    QVERIFY(QDir(program).removeRecursively()); // the image directory is gone
    const vantorel::ui::MessageBoxRecorder boxes;

    clickSnapshotButton(*window);
    const QString bmp = program + u"/vtrl_05032015.bmp"_s;
    QVERIFY2(window->statusLine().fullText().startsWith(bmp + u" could not be saved: "_s),
             qPrintable(window->statusLine().fullText()));
    QTest::qWait(200);
    QVERIFY(!QFile::exists(record)); // the converter was not started
    QVERIFY(boxes.calls().isEmpty());
}

QTEST_MAIN(TestSnapshotCommand)
#include "test_snapshot_command.moc"
