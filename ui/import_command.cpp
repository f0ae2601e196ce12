// SPDX-License-Identifier: GPL-3.0-or-later
#include "import_command.h"

#include "archive/archive.h"
#include "archive/log_files.h"
#include "archive/log_import.h"
#include "log_pick_dialog.h"

#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QThread>

namespace vantorel::ui {
namespace {

// Returns nothing both when the dialog is cancelled and when it is accepted with no path picked,
// so trigger starts no import in either case.
std::optional<QStringList> showPickDialog(QWidget* parent) {
    LogPickDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted || dialog.pickedPaths().isEmpty()) {
        return std::nullopt;
    }
    return dialog.pickedPaths();
}

// open() shows the box window-modal and returns at once, so the import's end is not held up
// waiting for the user; WA_DeleteOnClose frees the box when it is closed.
void showSummaryDialog(QWidget* parent, const QString& summary) {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Import into Archive"),
                                summary, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Turns a path held as bytes in the local file-name encoding back into text for the summary and
// the progress label, the reverse of the QFile::encodeName in importPaths.
QString fileText(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

ImportCommand::ImportCommand(QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_pick(showPickDialog)
    , m_summaryDialog(showSummaryDialog) {
}

// Raising the cancel flag makes the thread's loop and its progress callback stop, so wait() does
// not sit through the rest of the import; the thread must end before the members it writes, such
// as m_lines, are destroyed.
ImportCommand::~ImportCommand() {
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
    }
}

void ImportCommand::setDialogs(PickDialog pick, SummaryDialog summary) {
    m_pick = std::move(pick);
    m_summaryDialog = std::move(summary);
}

void ImportCommand::trigger(const archive::ArchiveLocation& location, const QString& station) {
    if (isRunning()) {
        return;
    }
    // A cancelled or empty pick starts nothing.
    if (const auto paths = m_pick(m_window)) {
        importPaths(location, station, *paths);
    }
}

void ImportCommand::cancel() {
    m_cancel = true;
}

void ImportCommand::importPaths(const archive::ArchiveLocation& location, const QString& station,
                                const QStringList& names) {
    if (isRunning()) {
        return;
    }
    // The archive code takes std::string paths, so each name goes to bytes in the local file-name
    // encoding.
    std::vector<std::string> named;
    for (const QString& name : names) {
        named.push_back(QFile::encodeName(name).toStdString());
    }
    // Per-import state is reset before the thread starts; a cancel left over from the previous
    // import would otherwise stop this one at once.
    m_lines.clear();
    m_anyAdded = false;
    m_cancel = false;
    std::vector<archive::LogSearchProblem> problems;
    // Folders are expanded to their .kss files, and names that yield nothing come back in
    // problems; their lines lead the summary, before any file's result.
    const std::vector<std::string> files = archive::findKissLogs(named, problems);
    for (const archive::LogSearchProblem& problem : problems) {
        m_lines << fileText(problem.name) +
                       (problem.kind == archive::LogSearchProblem::Kind::NoLogs
                            ? QStringLiteral(": no KISS logs (.kss) in it")
                            : u": cannot be read: " + QString::fromLocal8Bit(problem.reason));
    }

    // The maximum is the file count and the value is the index of the file in hand, so with 3
    // files it shows 0, 1, 2. With autoClose and autoReset off, the dialog is closed only by
    // importEnded.
    m_progress =
        new QProgressDialog(QStringLiteral("Opening the archive…"), QStringLiteral("Cancel"), 0,
                            static_cast<int>(files.size()), m_window);
    m_progress->setObjectName(QStringLiteral("importProgress"));
    m_progress->setWindowTitle(QStringLiteral("Import into Archive"));
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    connect(m_progress, &QProgressDialog::canceled, this, &ImportCommand::cancel);
    m_progress->open();

    const std::string callsign = station.trimmed().toStdString();
    // location, files and callsign are captured by value, so the thread does not depend on the
    // caller's arguments once importPaths returns. The archive is opened on this thread with
    // Access::Create.
    m_thread = QThread::create([this, location, files, callsign] {
        std::string error;
        const auto opened =
            archive::Archive::open(location, archive::Archive::Access::Create, error);
        if (!opened) {
            m_lines << u"cannot open the archive: " + QString::fromStdString(error);
            return;
        }
        archive::LogImport import(*opened, callsign);
        const int count = static_cast<int>(files.size());
        for (int i = 0; i < count && !m_cancel; ++i) {
            const QString file = fileText(files[static_cast<std::size_t>(i)]);
            // The callback runs on the import thread, so it posts the numbers to this object's
            // thread with a queued call, where the widgets live. It returns false once a cancel
            // was asked, telling importFile to stop.
            const auto result = import.importFile(
                files[static_cast<std::size_t>(i)], [&](const archive::ImportProgress& done) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, i, count, frames = done.frames, file] {
                            progressArrived(i, count, frames, file);
                        },
                        Qt::QueuedConnection);
                    return !m_cancel;
                });
            // The file in hand is reported as not added; the lines of the files before it stay.
            if (m_cancel) {
                m_lines << file + u": cancelled, nothing of it added";
                break;
            }
            if (!result.ok) {
                m_lines << file + u": cannot be imported: " +
                               QString::fromLocal8Bit(result.errorString);
                continue;
            }
            // Once any file brings new frames or receptions, m_anyAdded stays true; it decides
            // whether archiveChanged is emitted.
            m_anyAdded =
                m_anyAdded || result.counts.newFrames > 0 || result.counts.addedReceptions > 0;
            m_lines << QString::fromStdString(
                archive::importSummaryText(files[static_cast<std::size_t>(i)], result));
        }
    });
    connect(m_thread, &QThread::finished, this, &ImportCommand::importEnded);
    m_thread->start();
}

// filesDone is the index of the file in hand, from 0, so the label counts from 1: the second of 5
// files reads "File 2 of 5".
void ImportCommand::progressArrived(int filesDone, int files, qint64 frames, const QString& file) {
    if (m_progress) {
        m_progress->setLabelText(QStringLiteral("File %1 of %2: %3\n%4 frames")
                                     .arg(filesDone + 1)
                                     .arg(files)
                                     .arg(file)
                                     .arg(frames));
        // A modal progress dialog runs the event loop in setValue, where the
        // import's end may arrive: it waits until the dialog is done with.
        m_inProgressDialog = true;
        m_progress->setValue(filesDone);
        m_inProgressDialog = false;
    }
    emit progressed(filesDone, files, frames);
}

// Runs on this object's thread when the thread finishes. If that happens inside setValue's event
// loop, it queues itself again until progressArrived has left setValue, since the dialog is closed
// and freed below.
void ImportCommand::importEnded() {
    if (m_inProgressDialog) {
        QMetaObject::invokeMethod(this, &ImportCommand::importEnded, Qt::QueuedConnection);
        return;
    }
    m_thread->deleteLater();
    // m_thread is cleared before the summary shows and finished is emitted, so isRunning is
    // already false for anything they start.
    m_thread = nullptr;
    if (m_progress) {
        m_progress->close();
        m_progress->deleteLater();
        m_progress = nullptr;
    }
    // One line per problem and per file, in the order they were written.
    m_summary = m_lines.join(u'\n');
    if (m_anyAdded) {
        emit archiveChanged();
    }
    m_summaryDialog(m_window, m_summary);
    emit finished();
}

} // namespace vantorel::ui
