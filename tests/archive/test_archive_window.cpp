// SPDX-License-Identifier: GPL-3.0-or-later
// The Archive window on both backends, over three small passes: the pass
// list, the trend asking for finer buckets as the user zooms, the values
// outside the limits counted and coloured, and a pass opened in the main
// window reading exactly as its log does.
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "archive/log_import.h"
#include "core/limits_file.h"
#include "tests/support/archive_backends.h"
#include "tests/support/archive_logs.h"
#include "tests/support/files.h"
#include "ui/archive_window.h"
#include "ui/custom_plot.h"
#include "ui/file_selection.h"
#include "ui/import_command.h"
#include "ui/main_window.h"
#include "ui/session.h"
#include "ui/status_line.h"
#include "ui/trend_chart.h"
#include "ui/write_csv_command.h"

#include <QImage>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

using namespace vantorel;
using testsupport::ArchiveTestStart;

namespace {

constexpr std::int64_t PassSpacing = 3 * 3600;
constexpr int FramesPerPass = 60;
constexpr std::int64_t FrameStep = 4;

std::int64_t passStartMs(int pass) {
    return (ArchiveTestStart + pass * PassSpacing) * 1000;
}

// Pass p: frames numbered 100 p.., one every 4 s. EPS Batt Voltage (channel
// 6) is 7 V + number mV, so pass 0 reads 7.000 .. 7.058 V.
std::string passLog(int pass) {
    return testsupport::archiveTestLog(testsupport::framesEvery(
        100 * pass, FramesPerPass, ArchiveTestStart + pass * PassSpacing, FrameStep));
}

} // namespace

class TestArchiveWindow final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }

    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The window's settings and documents stay in the test's folder.
        qputenv("HOME", m_dir.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DOCUMENTS_DIR", m_dir.filePath(QStringLiteral("Documents")).toLocal8Bit());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("Documents")));
    }

    void init() {
        QFETCH_GLOBAL(QString, backend);
        const std::string text = testsupport::ArchiveBackends::freshLocation(backend, m_dir);
        QVERIFY(!text.empty());
        m_location = archive::ArchiveLocation::fromText(text);
        QVERIFY(m_location);
        std::string error;
        auto opened = archive::Archive::open(*m_location, archive::Archive::Access::Create, error);
        QVERIFY2(opened, error.c_str());
        archive::LogImport import(*opened, "QZ9GS");
        for (int pass = 0; pass < 3; ++pass) {
            const std::string log = passLog(pass);
            QVERIFY(
                import.importBytes(testsupport::bytesOf(log), "pass" + std::to_string(pass)).ok);
        }
    }

    void passesNewestFirstWithTheirViolations() {
        // Pass 0's EPS records 0, 2, .. 8 lie below 7.010 V.
        const auto limits = core::parseLimits("[6]\nyellow_low = 7.010\n").limits;
        ui::ArchiveWindow window(*m_location, limits);
        window.show();
        ui::PassTableModel& passes = window.passes();
        QTRY_COMPARE(passes.rowCount(), 3);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(passes.pass(row).firstTime, passStartMs(2 - row));
            QCOMPARE(passes.pass(row).frames, FramesPerPass);
        }
        QCOMPARE(passes.violations(2), (archive::ViolationCount{5, 0}));
        QCOMPARE(passes.violations(0).total(), 0);
        const QModelIndex counted = passes.index(2, ui::PassTableModel::Violations);
        QCOMPARE(passes.data(counted, Qt::DisplayRole).toString(), QStringLiteral("5"));
        QCOMPARE(passes.data(counted, Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(0xB0, 0x80, 0x00));
        QVERIFY(!passes.data(passes.index(0, ui::PassTableModel::Violations), Qt::ForegroundRole)
                     .isValid());
        QCOMPARE(passes.data(passes.index(0, ui::PassTableModel::Start), Qt::DisplayRole),
                 QVariant(QStringLiteral("2026-11-21 16:00:00 UTC")));

        // The trend dots the buckets below the limit once the whole range is in.
        QTRY_VERIFY(!window.chart().buckets(0).empty());
        QTRY_VERIFY(window.chart().pointsOutside(0, core::LimitLevel::Yellow) > 0);
        QCOMPARE(window.chart().pointsOutside(0, core::LimitLevel::Red), 0);

        // A station no pass was heard by lists none.
        window.findChild<QLineEdit*>(QStringLiteral("stationFilter"))->setText(u"NOBODY"_qs);
        emit window.findChild<QLineEdit*>(QStringLiteral("stationFilter"))->editingFinished();
        QTRY_COMPARE(passes.rowCount(), 0);
    }

    void zoomAsksForFinerBuckets() {
        ui::ArchiveWindow window(*m_location, {});
        window.resize(1000, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(!window.chart().buckets(0).empty());
        const ui::TrendRequest first = *window.lastTrendRequest(0);
        // The whole archive is in view at first.
        QVERIFY(first.range.from <= passStartMs(0));
        QVERIFY(first.range.to > passStartMs(2));
        QVERIFY(first.points >= 50);

        QCustomPlot* plot = window.chart().plot();
        const auto bucketMs = [](const ui::TrendRequest& request) {
            return static_cast<double>(request.range.to - request.range.from) / request.points;
        };
        // Wheel turns over the middle pass, until a bucket is a second long.
        const double middle = static_cast<double>(passStartMs(1)) / 1000.0 + 100.0;
        QCPAxis* time = plot->axisRect(0)->axis(QCPAxis::atBottom);
        ui::TrendRequest previous = first;
        for (int turn = 0; turn < 40 && bucketMs(previous) > 1000.0; ++turn) {
            const QPointF centre(time->coordToPixel(middle), plot->height() / 2.0);
            QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(plot, &wheel);
            QTRY_VERIFY(window.lastTrendRequest(0)->range.to -
                            window.lastTrendRequest(0)->range.from <
                        previous.range.to - previous.range.from);
            const ui::TrendRequest asked = *window.lastTrendRequest(0);
            QVERIFY(bucketMs(asked) < bucketMs(previous));
            previous = asked;
        }
        QVERIFY(bucketMs(previous) <= 1000.0);
        // Zoomed into single records: each bucket holds one, once the last
        // question is answered (an earlier answer may be on show till then).
        QTRY_VERIFY(!window.isAsking() && !window.chart().buckets(0).empty() &&
                    window.chart().buckets(0).front().count == 1 &&
                    window.lastTrendRequest(0)->range.to == previous.range.to);
        QVERIFY(std::all_of(window.chart().buckets(0).begin(), window.chart().buckets(0).end(),
                            [](const archive::TrendBucket& bucket) { return bucket.count == 1; }));
    }

    void anOpenedPassReadsAsItsLog() {
        // The same frames' log, read as a file.
        const QString logPath = m_dir.filePath(QStringLiteral("pass1.kss"));
        QVERIFY(testsupport::writeFile(logPath, QByteArray::fromStdString(passLog(1))));
        ui::MainWindow fromLog(m_dir.path());
        fromLog.openFiles({logPath});
        writeCsvFile(fromLog.session(), fromLog.statusLine());
        const QByteArray expected =
            testsupport::readFile(m_dir.filePath(QStringLiteral("pass1.csv")));
        QVERIFY(expected.count('\n') > FramesPerPass / 2);

        ui::MainWindow window(m_dir.path());
        window.setArchiveLocation(*m_location);
        window.openArchiveWindow();
        ui::ArchiveWindow* archiveWindow = window.archiveWindow();
        QVERIFY(archiveWindow);
        QTRY_COMPARE(archiveWindow->passes().rowCount(), 3);
        // Row 1 is the middle pass (newest first); the view takes a press
        // before its double-click.
        QWidget* rows = archiveWindow->passTable()->viewport();
        const QPoint row1 =
            archiveWindow->passTable()->visualRect(archiveWindow->passes().index(1, 0)).center();
        QTest::mousePress(rows, Qt::LeftButton, {}, row1);
        QTest::mouseRelease(rows, Qt::LeftButton, {}, row1);
        QTest::mouseDClick(rows, Qt::LeftButton, {}, row1);
        const QString documents = m_dir.filePath(QStringLiteral("Documents"));
        QTRY_COMPARE(window.session().currentFile(),
                     documents + QStringLiteral("/pass-20261121-130000.kss"));
        QCOMPARE(window.session().store().count(core::ChannelGroup::Eps),
                 fromLog.session().store().count(core::ChannelGroup::Eps));
        writeCsvFile(window.session(), window.statusLine());
        QCOMPARE(testsupport::readFile(documents + QStringLiteral("/pass-20261121-130000.csv")),
                 expected);
    }

    void newFramesShowWithoutLosingTheZoom() {
        ui::ArchiveWindow window(*m_location, {});
        window.show();
        QTRY_COMPARE(window.passes().rowCount(), 3);
        const auto addPass = [&](int pass) {
            std::string error;
            auto opened =
                archive::Archive::open(*m_location, archive::Archive::Access::Write, error);
            QVERIFY2(opened, error.c_str());
            archive::LogImport import(*opened, "QZ9GS");
            const std::string log = passLog(pass);
            QVERIFY(import.importBytes(testsupport::bytesOf(log), "live").ok);
        };
        // Not zoomed: the new pass tops the list and the view takes it in.
        addPass(3);
        window.archiveChanged();
        QTRY_COMPARE(window.passes().rowCount(), 4);
        QCOMPARE(window.passes().pass(0).firstTime, passStartMs(3));
        QTRY_VERIFY(window.chart().viewTo() * 1000.0 > static_cast<double>(passStartMs(3)));

        // Zoomed into the first pass: the list grows, the view stays.
        QCPAxis* time = window.chart().plot()->axisRect(0)->axis(QCPAxis::atBottom);
        time->setRange(static_cast<double>(passStartMs(0)) / 1000.0,
                       static_cast<double>(passStartMs(0)) / 1000.0 + 300.0);
        QTRY_VERIFY(!window.isAsking());
        addPass(4);
        window.archiveChanged();
        QTRY_COMPARE(window.passes().rowCount(), 5);
        QCOMPARE(window.passes().pass(0).firstTime, passStartMs(4));
        QCOMPARE(time->range().lower, static_cast<double>(passStartMs(0)) / 1000.0);
        QCOMPARE(time->range().upper, static_cast<double>(passStartMs(0)) / 1000.0 + 300.0);
    }

    void exportsThePictureAndTheBuckets() {
        ui::ArchiveWindow window(*m_location, {});
        window.resize(900, 500);
        window.show();
        QTRY_VERIFY(!window.chart().buckets(0).empty() && !window.isAsking());
        QString error;
        const QString png = m_dir.filePath(QStringLiteral("trend.png"));
        QVERIFY(window.exportPng(png, error));
        const QImage picture(png);
        QVERIFY(!picture.isNull());
        // Opaque: no pixel lets the background through.
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 255);
        QCOMPARE(qAlpha(picture.pixel(picture.width() - 1, picture.height() - 1)), 255);

        const QString csv = m_dir.filePath(QStringLiteral("trend.csv"));
        QVERIFY(window.exportCsv(csv, error));
        const QList<QByteArray> lines = testsupport::readFile(csv).split('\n');
        QCOMPARE(lines.front(), QByteArray("channel;caption;first;last;count;min;mean;max;\r"));
        // A line per bucket, and the end's empty rest.
        QCOMPARE(lines.size(), static_cast<qsizetype>(window.chart().buckets(0).size()) + 2);
        QVERIFY(lines[1].startsWith("6;Batt Voltage;"));
        std::int64_t records = 0;
        for (const archive::TrendBucket& bucket : window.chart().buckets(0)) {
            records += bucket.count;
        }
        // Every EPS record of the three passes, once.
        QCOMPARE(records, 3 * FramesPerPass / 2);

        // A place that cannot be written says so.
        QVERIFY(!window.exportCsv(m_dir.filePath(QStringLiteral("missing/trend.csv")), error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!window.exportPng(m_dir.filePath(QStringLiteral("missing/trend.png")), error));
    }

    void aCancelledImportKeepsTheFilesBefore() {
        // A small file first, then one large enough to be cancelled part way.
        const QString small = m_dir.filePath(QStringLiteral("a-small.kss"));
        const QString large = m_dir.filePath(QStringLiteral("b-large.kss"));
        QVERIFY(testsupport::writeFile(small, QByteArray::fromStdString(passLog(3))));
        QVERIFY(testsupport::writeFile(
            large, QByteArray::fromStdString(testsupport::archiveTestLog(
                       testsupport::framesEvery(1000, 40'000, ArchiveTestStart + 86400, 1)))));
        QWidget parent;
        ui::ImportCommand command(&parent);
        QString shown;
        command.setDialogs([](QWidget*) { return std::optional<QStringList>(); },
                           [&](QWidget*, const QString& summary) { shown = summary; });
        // Cancelled as the dialog's button does, once the large file is under way.
        connect(&command, &ui::ImportCommand::progressed, this,
                [&](int filesDone, int, qint64 frames) {
                    if (filesDone == 1 && frames > 0 && command.progressDialog()) {
                        emit command.progressDialog()->canceled();
                    }
                });
        command.importPaths(*m_location, QStringLiteral("QZ9GS"), {small, large});
        QVERIFY(command.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!command.isRunning(), 60'000);
        QCOMPARE(shown, command.summary());
        QVERIFY2(shown.contains(u"a-small.kss: 60 frames, 60 new"), qPrintable(shown));
        QVERIFY2(shown.contains(u"b-large.kss: cancelled, nothing of it added"), qPrintable(shown));

        // The three passes of the fixture and the small file: nothing of the large one.
        QCOMPARE(archivedFrames(), 4 * FramesPerPass);

        // Run again, it completes without duplicates.
        QObject::disconnect(&command, &ui::ImportCommand::progressed, this, nullptr);
        command.importPaths(*m_location, QStringLiteral("QZ9GS"), {small, large});
        QTRY_VERIFY_WITH_TIMEOUT(!command.isRunning(), 120'000);
        QVERIFY2(shown.contains(u"a-small.kss: 60 frames, all already archived"),
                 qPrintable(shown));
        QVERIFY2(shown.contains(u"b-large.kss: 40000 frames, 40000 new"), qPrintable(shown));
        QCOMPARE(archivedFrames(), 4 * FramesPerPass + 40'000);
    }

    void aPickedFolderImportsEveryLogInIt() {
        // A station's folder: a log at its top, one in a subfolder, and a
        // file that is no log.
        QTemporaryDir logs;
        QVERIFY(QDir(logs.path()).mkpath(QStringLiteral("2026/11")));
        const QString top = logs.filePath(QStringLiteral("pass3.kss"));
        const QString nested = logs.filePath(QStringLiteral("2026/11/pass4.kss"));
        QVERIFY(testsupport::writeFile(top, passLog(3)));
        QVERIFY(testsupport::writeFile(nested, passLog(4)));
        QVERIFY(testsupport::writeFile(logs.filePath(QStringLiteral("notes.txt")), "not a log"));

        QWidget parent;
        ui::ImportCommand command(&parent);
        QStringList picked{logs.path()};
        QString shown;
        command.setDialogs([&](QWidget*) { return std::optional<QStringList>(picked); },
                           [&](QWidget*, const QString& summary) { shown = summary; });
        std::vector<int> filesInAll;
        connect(&command, &ui::ImportCommand::progressed, this,
                [&](int, int files, qint64) { filesInAll.push_back(files); });
        QSignalSpy changed(&command, &ui::ImportCommand::archiveChanged);
        command.trigger(*m_location, QStringLiteral("QZ9GS"));
        QVERIFY(command.isRunning());
        QVERIFY(command.progressDialog());
        QCOMPARE(command.progressDialog()->maximum(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!command.isRunning(), 60'000);
        QVERIFY(!filesInAll.empty());
        QVERIFY(std::all_of(filesInAll.begin(), filesInAll.end(),
                            [](int files) { return files == 2; }));
        // A line per log, in the order of their paths.
        QCOMPARE(shown, QString(nested + u": 60 frames, 60 new\n" + top + u": 60 frames, 60 new"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(archivedFrames(), 5 * FramesPerPass);

        // A folder without logs says so and adds nothing.
        QTemporaryDir empty;
        QVERIFY(testsupport::writeFile(empty.filePath(QStringLiteral("notes.txt")), "not a log"));
        picked = {empty.path()};
        command.trigger(*m_location, QStringLiteral("QZ9GS"));
        QTRY_VERIFY_WITH_TIMEOUT(!command.isRunning(), 60'000);
        QCOMPARE(shown, QString(empty.path() + u": no KISS logs (.kss) in it"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(archivedFrames(), 5 * FramesPerPass);
    }

    void hoverShowsTheBucketUnderThePointer_data() {
        QTest::addColumn<double>("viewFrom");
        QTest::addColumn<double>("viewTo");
        QTest::addColumn<double>("pointerAt");
        QTest::addColumn<QString>("expected");
        const auto at = [](double seconds) {
            return static_cast<double>(passStartMs(1)) / 1000.0 + seconds;
        };
        // Pass 1's EPS record j lies at 13:00:00 + 8 j s and reads 7.100 + 0.002 j V.
        QTest::addRow("zoomed to its records")
            << at(-10) << at(250) << at(40)
            << u"Batt Voltage\n2026-11-21 13:00:40 UTC\nmin 7.11 · mean 7.11 · max 7.11 V\n"
               u"1 record"_qs;
        // About 45 min a bucket: the pass's 30 records in one.
        QTest::addRow("a pass in one bucket")
            << at(-15 * 86400.0) << at(15 * 86400.0) << at(116)
            << u"Batt Voltage\n2026-11-21 13:00:00 UTC – 2026-11-21 13:03:52 UTC\n"
               u"min 7.1 · mean 7.129 · max 7.158 V\n30 records"_qs;
        // Nothing within three pixels: no tip.
        QTest::addRow("between two records") << at(-10) << at(250) << at(44) << QString();
        QTest::addRow("days after the passes")
            << at(-15 * 86400.0) << at(15 * 86400.0) << at(7 * 86400.0) << QString();
    }

    void hoverShowsTheBucketUnderThePointer() {
        QFETCH(double, viewFrom);
        QFETCH(double, viewTo);
        QFETCH(double, pointerAt);
        QFETCH(QString, expected);
        ui::ArchiveWindow window(*m_location, {});
        window.resize(1000, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(showRange(window, viewFrom, viewTo));
        QCustomPlot* plot = window.chart().plot();
        QCPAxis* time = plot->axisRect(0)->axis(QCPAxis::atBottom);
        const QPoint pointer(qRound(time->coordToPixel(pointerAt)),
                             plot->axisRect(0)->rect().center().y());
        // A tip of an earlier row fades on its own time.
        QTRY_VERIFY(!QToolTip::isVisible());
        QTest::mouseMove(plot, pointer);
        // What Qt sends once the pointer rests.
        QHelpEvent rest(QEvent::ToolTip, pointer, plot->mapToGlobal(pointer));
        QCoreApplication::sendEvent(plot, &rest);
        QCoreApplication::processEvents();
        QCOMPARE(QToolTip::isVisible(), !expected.isEmpty());
        if (!expected.isEmpty()) {
            QCOMPARE(QToolTip::text(), expected);
        }
        QToolTip::hideText();
    }

    void clickSelectsThePassOfTheBucket_data() {
        QTest::addColumn<QList<int>>("channels");
        QTest::addColumn<int>("chart");
        QTest::addColumn<double>("clickAt");
        QTest::addColumn<int>("dragPixels");
        // Rows newest first: -1 for no row.
        QTest::addColumn<int>("selectedRow");
        const auto at = [](int pass, double seconds) {
            return static_cast<double>(passStartMs(pass)) / 1000.0 + seconds;
        };
        QTest::addRow("the oldest pass") << QList<int>{6} << 0 << at(0, 100) << 0 << 2;
        QTest::addRow("the middle pass") << QList<int>{6} << 0 << at(1, 100) << 0 << 1;
        QTest::addRow("the newest pass, at its last record")
            << QList<int>{6} << 0 << at(2, 236) << 0 << 0;
        QTest::addRow("the lower of two charts") << QList<int>{6, 4} << 1 << at(1, 100) << 0 << 1;
        QTest::addRow("between passes") << QList<int>{6} << 0 << at(1, -5400) << 0 << -1;
        QTest::addRow("a drag over a pass") << QList<int>{6} << 0 << at(1, 100) << 40 << -1;
    }

    void clickSelectsThePassOfTheBucket() {
        QFETCH(QList<int>, channels);
        QFETCH(int, chart);
        QFETCH(double, clickAt);
        QFETCH(int, dragPixels);
        QFETCH(int, selectedRow);
        ui::ArchiveWindow window(*m_location, {});
        window.resize(1000, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setChannels({channels.begin(), channels.end()});
        // The three passes and an hour and a half on either side.
        QVERIFY(showRange(window, static_cast<double>(passStartMs(0)) / 1000.0 - 5400,
                          static_cast<double>(passStartMs(2)) / 1000.0 + 5400));
        QCustomPlot* plot = window.chart().plot();
        QCPAxisRect* rect = plot->axisRect(chart);
        QCPAxis* time = rect->axis(QCPAxis::atBottom);
        const double viewFrom = time->range().lower;
        const QPoint press(qRound(time->coordToPixel(clickAt)), rect->rect().center().y());
        const QPoint release = press + QPoint(dragPixels, 0);
        QTest::mousePress(plot, Qt::LeftButton, {}, press);
        QTest::mouseMove(plot, release);
        QTest::mouseRelease(plot, Qt::LeftButton, {}, release);
        QCoreApplication::processEvents();
        const QModelIndexList selected = window.passTable()->selectionModel()->selectedRows();
        if (selectedRow < 0) {
            QVERIFY(selected.isEmpty());
        } else {
            QCOMPARE(selected.size(), 1);
            QCOMPARE(selected.front().row(), selectedRow);
            // The pass's span is shaded in the charts.
            QCOMPARE(window.chart().highlightedSpans().size(), std::size_t{1});
            QCOMPARE(window.chart().highlightedSpans().front().first,
                     static_cast<double>(window.passes().pass(selectedRow).firstTime) / 1000.0);
        }
        // A drag pans the view instead.
        QCOMPARE(time->range().lower != viewFrom, dragPixels > 0);
    }

private:
    // Shows from..to (seconds) as a user's zoom would, and waits for its trend.
    static bool showRange(ui::ArchiveWindow& window, double from, double to) {
        // The opening range comes with the passes: the zoom comes after it.
        if (!QTest::qWaitFor([&] { return window.passes().rowCount() == 3 && !window.isAsking(); },
                             20'000)) {
            return false;
        }
        QCustomPlot* plot = window.chart().plot();
        plot->axisRect(0)->axis(QCPAxis::atBottom)->setRange(from, to);
        const auto answered = [&] {
            const auto& asked = window.lastTrendRequest(0);
            return !window.isAsking() && asked &&
                   asked->range.from == static_cast<std::int64_t>(from * 1000.0) &&
                   asked->range.to == static_cast<std::int64_t>(to * 1000.0);
        };
        if (!QTest::qWaitFor(answered, 20'000)) {
            return false;
        }
        plot->replot();
        return true;
    }

    std::int64_t archivedFrames() const {
        std::string error;
        auto opened = archive::Archive::open(*m_location, archive::Archive::Access::Read, error);
        archive::ArchiveStatistics statistics;
        return opened && archive::readStatistics(*opened, statistics, error) ? statistics.frames
                                                                             : std::int64_t{-1};
    }

    QTemporaryDir m_dir;
    std::optional<archive::ArchiveLocation> m_location;
};

QTEST_MAIN(TestArchiveWindow)
#include "test_archive_window.moc"
