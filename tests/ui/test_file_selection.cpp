// SPDX-License-Identifier: GPL-3.0-or-later
// The file selection command: the selection's order, the reading order that follows
// from it, and a cancelled dialog reading the previous selection again.
#include "tests/support/window_fixture.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <cstring>

namespace testsupport = vantorel::testsupport;

using testsupport::find;
using vantorel::core::ChannelGroup;
using vantorel::ui::SortedPathList;
using namespace Qt::StringLiterals;

// init gives every test its own temporary directory and a fresh window built on it. cleanup tears
// both down again.
class TestFileSelection final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void sortedPathList_data();
    void sortedPathList();
    void readsInSortedOrder();
    void cancelReadsPreviousSelectionAgain();
    void cancelOnFirstUse();
    void missingFileStillEndsWithChannel6();
    void droppedFilesAreReadAsOneSelection();
    void countsShownAfterFramesThatStoreNothing();
    void unreadableFileIsReportedAndTheRestRead_data();
    void unreadableFileIsReportedAndTheRestRead();
    void readingReportInStatusLine_data();
    void readingReportInStatusLine();

private:
    // A log with one EPS packet stamped "2015-07-13 12:00:<second> UTC".
    QString writeLog(const QString& name, int second);
    // Reads every row of the hex-dump view and keeps the text before the first '|', trimmed. A row
    // "2015-07-13 12:00:01 UTC | …" yields "2015-07-13 12:00:01 UTC".
    QStringList hexDumpStamps() const;

    // Holds the log files that the window reads; it is released after the window.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<vantorel::ui::MainWindow> m_window;
};

void TestFileSelection::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_window = testsupport::newWindow(m_dir->path());
}

// The window is released before the directory, so the files it read still exist while it is torn
// down.
void TestFileSelection::cleanup() {
    m_window.reset();
    m_dir.reset();
}

// Returns an empty path when the write fails, so a failed write shows up later as an empty or
// unreadable path.
QString TestFileSelection::writeLog(const QString& name, int second) {
    const QString path = m_dir->filePath(name);
    if (!testsupport::writeFile(path, testsupport::packetLog(1, 0, 0, second))) {
        return {};
    }
    return path;
}

QStringList TestFileSelection::hexDumpStamps() const {
    QStringList stamps;
    const QAbstractItemModel* model =
        find<QListView>(*m_window, QStringLiteral("hexDumpView"))->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        stamps.append(model->index(row, 0).data().toString().section(u'|', 0, 0).trimmed());
    }
    return stamps;
}

// Paths compare whole and without regard to letter case, so the directory decides first: /A/ sorts
// before /b/, which sorts before /z/.
void TestFileSelection::sortedPathList_data() {
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("picked c, a, b") << QStringList{u"/p/c.kss"_s, u"/p/a.kss"_s, u"/p/b.kss"_s}
                                    << QStringList{u"/p/a.kss"_s, u"/p/b.kss"_s, u"/p/c.kss"_s};
    QTest::newRow("letter case ignored") << QStringList{u"/p/May.kss"_s, u"/p/april.kss"_s}
                                         << QStringList{u"/p/april.kss"_s, u"/p/May.kss"_s};
    QTest::newRow("directories count too")
        << QStringList{u"/z/a.kss"_s, u"/A/z.kss"_s, u"/b/m.kss"_s}
        << QStringList{u"/A/z.kss"_s, u"/b/m.kss"_s, u"/z/a.kss"_s};
    QTest::newRow("one file") << QStringList{u"/p/x.kss"_s} << QStringList{u"/p/x.kss"_s};
}

// Adding "/old.kss" and then clearing checks that clear leaves no entry behind in the listed paths
// or the count.
void TestFileSelection::sortedPathList() {
    QFETCH(QStringList, added);
    QFETCH(QStringList, listed);
    SortedPathList list;
    list.add(QStringLiteral("/old.kss"));
    list.clear();
    for (const QString& path : added) {
        list.add(path);
    }
    QCOMPARE(list.paths(), listed);
    QCOMPARE(list.count(), listed.size());
}

// The files are picked as c, April, b and read as April, b, c; the stamps 1, 2, 3 in the hex dump
// prove that order. The last file read stays current and fills the status line.
void TestFileSelection::readsInSortedOrder() {
    const QString c = writeLog(QStringLiteral("c.kss"), 3);
    const QString a = writeLog(QStringLiteral("April.kss"), 1);
    const QString b = writeLog(QStringLiteral("b.kss"), 2);
    testsupport::ScriptedDialog dialog(*m_window);
    dialog.answer(QStringList{c, a, b});
    // The spy records every currentFileChanged, one for each file read.
    QSignalSpy currentFiles(&m_window->session(), &vantorel::ui::Session::currentFileChanged);

    m_window->openKissFiles();

    QCOMPARE(dialog.shown(), 1);
    // Each file is the current one while it is read, as the session tells.
    QCOMPARE(currentFiles.size(), 3);
    QCOMPARE(currentFiles.at(0).at(0).toString(), a);
    QCOMPARE(currentFiles.at(2).at(0).toString(), c);
    QCOMPARE(m_window->fileSelection().selectedPaths().paths(), (QStringList{a, b, c}));
    QCOMPARE(hexDumpStamps(), (QStringList{QStringLiteral("2015-07-13 12:00:01 UTC"),
                                           QStringLiteral("2015-07-13 12:00:02 UTC"),
                                           QStringLiteral("2015-07-13 12:00:03 UTC")}));
    QCOMPARE(m_window->session().currentFile(), c);
    QCOMPARE(m_window->statusLine().fullText(), c);
    QCOMPARE(m_window->session().store().count(ChannelGroup::Eps), 3);
    // Once reading ends, the reading flag is clear and the open action is enabled again.
    QVERIFY(!m_window->isReading());
    QVERIFY(find<QAction>(*m_window, QStringLiteral("openKissFileAction"))->isEnabled());
}

void TestFileSelection::cancelReadsPreviousSelectionAgain() {
    const QString a = writeLog(QStringLiteral("a.kss"), 1);
    const QString b = writeLog(QStringLiteral("b.kss"), 2);
    testsupport::ScriptedDialog dialog(*m_window);
    dialog.answer(QStringList{b, a});
    m_window->openKissFiles();
    QCOMPARE(m_window->session().store().count(ChannelGroup::Eps), 2);

    // A nullopt answer stands for a cancelled dialog; the window then reads the previous selection
    // {a, b} again.
    dialog.answer(std::nullopt);
    m_window->openKissFiles();

    QCOMPARE(dialog.shown(), 2);
    QCOMPARE(m_window->fileSelection().selectedPaths().paths(), (QStringList{a, b}));
    // Counts reset, then the same records again from slot 1; the hex dump grows.
    QCOMPARE(m_window->session().store().count(ChannelGroup::Eps), 2);
    // The hex dump is not cleared: two old lines plus the same two again gives four lines, whose
    // second half equals the first.
    QCOMPARE(hexDumpStamps().size(), 4);
    QCOMPARE(hexDumpStamps().mid(2), hexDumpStamps().mid(0, 2));
    QCOMPARE(m_window->session().currentFile(), b);
}

// Cancelling with no earlier selection reads nothing. The labels, the status line and the current
// file all stay empty.
void TestFileSelection::cancelOnFirstUse() {
    testsupport::ScriptedDialog dialog(*m_window);
    dialog.answer(std::nullopt);
    m_window->openKissFiles();

    QCOMPARE(dialog.shown(), 1);
    QCOMPARE(m_window->fileSelection().selectedPaths().count(), 0);
    // The counts are numbers now, but no reading reported them.
    QCOMPARE(m_window->session().store().countText(ChannelGroup::Eps), std::string("0"));
    QVERIFY(find<QLabel>(*m_window, QStringLiteral("countsLabel"))->text().isEmpty());
    QVERIFY(find<QLabel>(*m_window, QStringLiteral("lineCountLabel"))->text().isEmpty());
    QVERIFY(m_window->statusLine().fullText().isEmpty());
    QVERIFY(m_window->session().currentFile().isEmpty());
}

// A path that does not exist still becomes the current file. Reading then ends with channel 6
// selected and the record counter at "1/0", with nothing in the hex dump.
void TestFileSelection::missingFileStillEndsWithChannel6() {
    const QString missing = m_dir->filePath(QStringLiteral("gone.kss"));
    testsupport::ScriptedDialog dialog(*m_window);
    dialog.answer(QStringList{missing});
    m_window->openKissFiles();

    QCOMPARE(m_window->session().currentFile(), missing);
    QVERIFY(hexDumpStamps().isEmpty());
    QCOMPARE(m_window->session().selectedChannel(), 6);
    QCOMPARE(find<QLabel>(*m_window, QStringLiteral("recordCounter"))->text(),
             QStringLiteral("1/0"));
}

// The drag must be accepted on enter before the drop counts. The dropped b, a are read in sorted
// order a, b, so b ends as current.
void TestFileSelection::droppedFilesAreReadAsOneSelection() {
    const QString b = writeLog(QStringLiteral("b.kss"), 2);
    const QString a = writeLog(QStringLiteral("a.kss"), 1);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &drop);

    // QTRY_COMPARE waits for the count while events are processed.
    QTRY_COMPARE(m_window->session().store().count(ChannelGroup::Eps), 2);
    QCOMPARE(m_window->fileSelection().selectedPaths().paths(), (QStringList{a, b}));
    QCOMPARE(m_window->session().currentFile(), b);
}

// The second log holds a single frame that stores no record. The counts label must still be
// rewritten, to zeros for the new selection, rather than keep the previous file's counts.
void TestFileSelection::countsShownAfterFramesThatStoreNothing() {
    const QString packets = writeLog(QStringLiteral("packets.kss"), 1);
    const QString unknown = m_dir->filePath(QStringLiteral("unknown.kss"));
    vantorel::tools::KissLogBuilder log;
    log.data(std::string("\x00\x42\x00", 3));
    QVERIFY(testsupport::writeFile(unknown, log.bytes()));

    m_window->openFiles({packets});
    QCOMPARE(find<QLabel>(*m_window, QStringLiteral("countsLabel"))->text(),
             QStringLiteral("EPS: 1 | Radio: 0 | Status: 0"));
    m_window->openFiles({unknown});
    QCOMPARE(find<QLabel>(*m_window, QStringLiteral("countsLabel"))->text(),
             QStringLiteral("EPS: 0 | Radio: 0 | Status: 0"));
}

// verdictEnd is the system's error text for the first unreadable file. With two unreadable files,
// "; 1 more file could not be read" follows. "a-gone" sorts before b and c, and "z-folder" after
// them.
void TestFileSelection::unreadableFileIsReportedAndTheRestRead_data() {
    QTest::addColumn<QStringList>("unreadable");
    QTest::addColumn<QString>("verdictEnd");
    QTest::newRow("missing, first of three")
        << QStringList{u"a-gone.kss"_s} << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("a directory, last of three")
        << QStringList{u"z-folder.kss"_s} << QString::fromLocal8Bit(std::strerror(EISDIR));
    QTest::newRow("two of four") << QStringList{u"a-gone.kss"_s, u"z-folder.kss"_s}
                                 << QString::fromLocal8Bit(std::strerror(ENOENT)) +
                                        u"; 1 more file could not be read"_s;
}

// A name containing "folder" is created as a real directory. The other names are left absent, so
// each fails in its own way.
void TestFileSelection::unreadableFileIsReportedAndTheRestRead() {
    QFETCH(QStringList, unreadable);
    QFETCH(QString, verdictEnd);
    QStringList picked{writeLog(u"b.kss"_s, 1), writeLog(u"c.kss"_s, 2)};
    for (const QString& name : unreadable) {
        picked.append(m_dir->filePath(name));
        if (name.contains(u"folder"_s)) {
            QVERIFY(QDir(m_dir->path()).mkdir(name));
        }
    }
    m_window->openFiles(picked);

    // The readable files are read all the same.
    QCOMPARE(m_window->session().store().count(ChannelGroup::Eps), 2);
    QCOMPARE(hexDumpStamps().size(), 2);
    const QString first = m_dir->filePath(unreadable.front());
    // The status line names the first unreadable file in sorted order, while the tooltip carries a
    // line for each unreadable file.
    QCOMPARE(m_window->statusLine().fullText(), first + u" could not be read: "_s + verdictEnd);
    QCOMPARE(m_window->statusLine().outcome(), vantorel::ui::StatusLine::Outcome::Failure);
    for (const QString& name : unreadable) {
        QVERIFY(m_window->statusLine().toolTip().contains(m_dir->filePath(name) +
                                                          u" could not be read: "_s));
    }
}

// The status line names the first file whose reading met anything, and how
// many more did; its tooltip holds every count. "@" stands for the test's folder.
void TestFileSelection::readingReportInStatusLine_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<QByteArray>>("logs");
    QTest::addColumn<QString>("statusLine");
    QTest::addColumn<QStringList>("toolTipHeadings");

    // cutShort loses its last byte, so its final frame is incomplete. Its heading reports 90
    // bytes, and "abc" in front makes 93, the 3 being the bytes outside frames.
    const QByteArray clean = QByteArray::fromStdString(testsupport::packetLog(2, 1, 1));
    QByteArray cutShort = QByteArray::fromStdString(testsupport::packetLog(1, 0, 0));
    cutShort.chop(1);
    QTest::newRow("clean log: the path stays")
        << QStringList{u"pass.kss"_s} << QList<QByteArray>{clean} << u"@/pass.kss"_s
        << QStringList{u"@/pass.kss"_s};
    QTest::newRow("junk before the first frame, last frame cut off")
        << QStringList{u"pass.kss"_s} << QList<QByteArray>{"abc" + cutShort}
        << u"@/pass.kss: 3 bytes outside frames, 1 frame cut off"_s
        << QStringList{u"@/pass.kss: 93 bytes, 2 frames"_s};
    // a.kss is cut short, b.kss is clean and c.kss holds 13 bytes with no frame. The status line
    // names a.kss and counts c.kss as the one more file; the expected tooltip headings name only
    // a.kss and c.kss.
    QTest::newRow("two of three files met something")
        << QStringList{u"a.kss"_s, u"b.kss"_s, u"c.kss"_s}
        << QList<QByteArray>{cutShort, clean, "no log at all"}
        << u"@/a.kss: 1 frame cut off; 1 more file with faults"_s
        << QStringList{u"@/a.kss: 90 bytes, 2 frames"_s,
                       u"@/c.kss: 13 bytes, 0 frames; does not look like a KISS log "
                       u"(no frame in 13 bytes)"_s};
    // The log is built with 10005 as its third count, and the expected line reports 5 records
    // dropped. Only the heading's prefix is checked here.
    QTest::newRow("records beyond the tables' capacity")
        << QStringList{u"full.kss"_s}
        << QList<QByteArray>{QByteArray::fromStdString(testsupport::packetLog(0, 0, 10005))}
        << u"@/full.kss: 5 records dropped (tables full)"_s << QStringList{u"@/full.kss: "_s};
}

void TestFileSelection::readingReportInStatusLine() {
    QFETCH(QStringList, names);
    QFETCH(QList<QByteArray>, logs);
    QFETCH(QString, statusLine);
    QFETCH(QStringList, toolTipHeadings);
    QStringList paths;
    for (qsizetype i = 0; i < names.size(); ++i) {
        paths.append(m_dir->filePath(names[i]));
        QVERIFY(testsupport::writeFile(paths.last(), logs[i]));
    }
    m_window->openFiles(paths);

    const vantorel::ui::StatusLine& line = m_window->statusLine();
    // replace changes statusLine in place, so the clean test on the next line compares the
    // resolved text with the first path.
    QCOMPARE(m_window->statusLine().fullText(), statusLine.replace(u'@', m_dir->path()));
    // A report that is only the file's path means nothing was met, and the outcome is Success.
    const bool clean = statusLine == paths.front();
    QCOMPARE(line.outcome(), clean ? vantorel::ui::StatusLine::Outcome::Success
                                   : vantorel::ui::StatusLine::Outcome::Failure);
    QStringList headings;
    // Tooltip lines that start with a space are indented count lines; every other line is a file
    // heading.
    const QStringList toolTipLines = line.toolTip().split(u'\n');
    for (const QString& text : toolTipLines) {
        if (!text.startsWith(u' ')) {
            headings.append(text);
        }
    }
    QCOMPARE(headings.size(), toolTipHeadings.size());
    for (qsizetype i = 0; i < headings.size(); ++i) {
        // Headings are matched by prefix, so the counts after the expected text may vary.
        QVERIFY2(headings[i].startsWith(toolTipHeadings[i].replace(u'@', m_dir->path())),
                 qPrintable(headings[i]));
    }
    if (!clean) {
        // Every row that met a fault has the indented "  0 empty frames" line, so zero counts are
        // listed too.
        QVERIFY(toolTipLines.contains(u"  0 empty frames"_s));
    }
}

QTEST_MAIN(TestFileSelection)
#include "test_file_selection.moc"
