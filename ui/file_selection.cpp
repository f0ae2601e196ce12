// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_selection.h"

#include "core/reader_listener.h"
#include "core/reading_report.h"
#include "session.h"
#include "status_line.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>

#include <algorithm>
#include <vector>

namespace vantorel::ui {

void SortedPathList::add(const QString& path) {
    // upper_bound with a case-insensitive comparison keeps the list sorted with letter case
    // ignored. A path equal to one already present goes after it, and duplicates are kept: adding
    // "b.kss", then "A.kss", gives A.kss, b.kss.
    const auto place = std::upper_bound(
        m_paths.begin(), m_paths.end(), path,
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    m_paths.insert(place, path);
}

std::optional<QStringList> showKissFileDialog(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("Log Files (*.kss)"), QStringLiteral("All Files (*.*)")});
    // A cancelled dialog gives no list.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.selectedFiles();
}

FileSelection::FileSelection(QWidget* window, Session& session,
                             const core::ReaderListener& listener, StatusLine& statusLine,
                             QAction* openCommand)
    : m_window(window)
    , m_session(session)
    , m_listener(listener)
    , m_statusLine(statusLine)
    , m_openCommand(openCommand) {
}

void FileSelection::openKissFiles() {
    // readList runs processEvents, so a second open command can arrive while files are being read;
    // it is ignored until reading ends.
    if (m_reading) {
        return;
    }
    // A cancelled dialog leaves the previous selection in place, and readList reads it again.
    if (const std::optional<QStringList> picked = m_dialog(m_window)) {
        m_selectedPaths.clear();
        for (const QString& path : *picked) {
            m_selectedPaths.add(path);
        }
    }
    readList();
}

void FileSelection::openFiles(const QStringList& paths) {
    if (m_reading || paths.isEmpty()) {
        return;
    }
    m_selectedPaths.clear();
    for (const QString& path : paths) {
        m_selectedPaths.add(path);
    }
    readList();
}

void FileSelection::openLog(const QString& path, const QByteArray& log) {
    if (m_reading) {
        return;
    }
    m_selectedPaths.clear();
    m_selectedPaths.add(path);
    // With m_log set, readList takes each path's frames from these bytes instead of from the file.
    // Resetting it afterwards makes later reads go back to files.
    m_log = log;
    readList();
    m_log.reset();
}

void FileSelection::readList() {
    // The open command stays disabled and live mode is off for the whole reading. Counts are reset
    // once per selection, not once per file.
    m_reading = true;
    m_openCommand->setEnabled(false);
    m_session.setLive(false);
    m_session.store().resetCounts();
    // A copy: the selection is the window's, and a handler run between frames must
    // not pull the list from under this loop.
    const QStringList paths = m_selectedPaths.paths();
    // Files that could not be read, and files whose reading met anything:
    // the status line shows the first of either kind, failures first; the
    // tooltip tells them all, with every count of a reading.
    struct Note {
        QString path;
        QString verdict;
        QString report;
    };
    std::vector<Note> failures;
    std::vector<Note> findings;
    for (const QString& path : paths) {
        if (m_listener.stopRequested()) {
            break;
        }
        m_session.setCurrentFile(path);
        m_statusLine.showResult(path, {}, StatusLine::Outcome::Success);
        // processEvents lets the status line paint and a stop request arrive, so the stop flag is
        // checked again before the file is read.
        QCoreApplication::processEvents();
        if (m_listener.stopRequested()) {
            break;
        }
        const std::string file = QFile::encodeName(path).toStdString();
        core::KissReader& reader = m_session.reader();
        if (m_log) {
            // Bytes handed over in memory are read without a failure check; only file reading can
            // fail.
            reader.readKissBytes({reinterpret_cast<const std::uint8_t*>(m_log->constData()),
                                  static_cast<std::size_t>(m_log->size())});
        } else if (!reader.readKissFile(file)) {
            const QString verdict =
                u" could not be read: " + QString::fromLocal8Bit(reader.errorString());
            failures.push_back({path, verdict, path + verdict});
            m_statusLine.showResult(path, verdict, StatusLine::Outcome::Failure);
            // A file that could not be read adds no findings entry.
            continue;
        }
        const std::string met = core::readingFindings(reader.report());
        if (!met.empty()) {
            findings.push_back({path, u": " + QString::fromStdString(met),
                                QFile::decodeName(QByteArray::fromStdString(core::readingReportText(
                                                      file, reader.report())))
                                    .trimmed()});
        }
    }
    // Names the rest of a list after its first entry: a count of 3 gives "; 2 more files could not
    // be read", a count of 1 gives nothing.
    const auto more = [](std::size_t count, const char16_t* what) {
        return count < 2 ? QString()
                         : u"; " + QString::number(count - 1) +
                               (count == 2 ? u" more file" : u" more files") + what;
    };
    if (!failures.empty()) {
        // The first failure stays in view once the later files are read.
        m_statusLine.showResult(failures.front().path,
                                failures.front().verdict +
                                    more(failures.size(), u" could not be read"),
                                StatusLine::Outcome::Failure);
    } else if (!findings.empty()) {
        m_statusLine.showResult(findings.front().path,
                                findings.front().verdict + more(findings.size(), u" with faults"),
                                StatusLine::Outcome::Failure);
    }
    if (!failures.empty() || !findings.empty()) {
        QStringList all;
        // The tooltip lists every failure, then every finding, one report per line.
        for (const std::vector<Note>* notes : {&failures, &findings}) {
            for (const Note& note : *notes) {
                all.append(note.report);
            }
        }
        m_statusLine.setToolTip(all.join(u'\n'));
    }
    m_openCommand->setEnabled(true);
    m_reading = false;
}

} // namespace vantorel::ui
