// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_selection.h"

#include "core/kiss_reader.h"
#include "core/reader_listener.h"
#include "core/telemetry_store.h"
#include "status_line.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>

#include <algorithm>
#include <vector>

namespace vantorel::ui {

void SortedPathList::add(const QString& path) {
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
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.selectedFiles();
}

FileSelection::FileSelection(QWidget* window, core::TelemetryStore& store, core::KissReader& reader,
                             core::ReaderListener& listener, QString& currentFile,
                             StatusLine* statusLine, QAction* openCommand)
    : m_window(window)
    , m_store(store)
    , m_reader(reader)
    , m_listener(listener)
    , m_currentFile(currentFile)
    , m_statusLine(statusLine)
    , m_openCommand(openCommand) {
}

void FileSelection::openKissFiles() {
    if (m_reading) {
        return;
    }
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

void FileSelection::readList() {
    m_reading = true;
    m_openCommand->setEnabled(false);
    m_store.resetCounts();
    // A copy: the selection is the window's, and a handler run between frames must
    // not pull the list from under this loop.
    const QStringList paths = m_selectedPaths.paths();
    struct Failure {
        QString path;
        QString verdict;
    };
    std::vector<Failure> failures;
    for (const QString& path : paths) {
        if (m_listener.stopRequested()) {
            break;
        }
        m_currentFile = path;
        m_statusLine->showResult(path, {}, StatusLine::Outcome::Success);
        QCoreApplication::processEvents();
        if (m_listener.stopRequested()) {
            break;
        }
        if (!m_reader.readKissFile(QFile::encodeName(path).toStdString())) {
            failures.push_back(
                {path, u" could not be read: " + QString::fromLocal8Bit(m_reader.errorString())});
            m_statusLine->showResult(path, failures.back().verdict, StatusLine::Outcome::Failure);
        }
    }
    if (!failures.empty()) {
        // The first failure stays in view once the later files are read.
        QString verdict = failures.front().verdict;
        if (failures.size() > 1) {
            verdict += u"; " + QString::number(failures.size() - 1) +
                       (failures.size() == 2 ? u" more file" : u" more files") +
                       u" could not be read";
        }
        m_statusLine->showResult(failures.front().path, verdict, StatusLine::Outcome::Failure);
        QStringList all;
        for (const Failure& failure : failures) {
            all.append(failure.path + failure.verdict);
        }
        m_statusLine->setToolTip(all.join(u'\n'));
    }
    m_openCommand->setEnabled(true);
    m_reading = false;
}

} // namespace vantorel::ui
