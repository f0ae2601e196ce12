// SPDX-License-Identifier: GPL-3.0-or-later
// File → Import Logs into Archive…: KISS logs (files, or the .kss files of
// folders) into the archive, each file in its own transaction, on a thread of
// its own. A progress dialog shows the files and frames done and can cancel:
// the file in hand is then rolled back and the files before it stay. At the
// end a summary tells each file's new frames, those already archived and
// what its reading met, in the words of vantorel-archive import.
#pragma once

#include "archive/archive_location.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QProgressDialog;
class QThread;
class QWidget;

namespace vantorel::ui {

class ImportCommand final : public QObject {
    Q_OBJECT

public:
    // Shows the file dialog: the picked paths, or nothing when cancelled.
    using PickDialog = std::function<std::optional<QStringList>(QWidget* parent)>;
    // Shows the summary at the end.
    using SummaryDialog = std::function<void(QWidget* parent, const QString& summary)>;

    // Owned by window, where its dialogs show.
    explicit ImportCommand(QWidget* window);
    Q_DISABLE_COPY_MOVE(ImportCommand)
    ~ImportCommand() override;

    void setDialogs(PickDialog pick, SummaryDialog summary);

    // The menu command: the dialog, then the import into location.
    void trigger(const archive::ArchiveLocation& location, const QString& station);
    // Imports the files and folders named; ignored while an import runs.
    void importPaths(const archive::ArchiveLocation& location, const QString& station,
                     const QStringList& names);
    // Stops after the frame in hand; that file is rolled back.
    void cancel();

    bool isRunning() const { return m_thread != nullptr; }
    QProgressDialog* progressDialog() const { return m_progress; }
    // The latest import's summary, as the dialog showed it.
    const QString& summary() const { return m_summary; }

signals:
    // After each piece of a file: files done before it, the files in all,
    // and the frames of the file in hand so far.
    void progressed(int filesDone, int files, qint64 frames);
    // The import ended (completed, cancelled or failed) and left the summary.
    void finished();
    // A file was added to the archive.
    void archiveChanged();

private:
    void progressArrived(int filesDone, int files, qint64 frames, const QString& file);
    void importEnded();

    QWidget* m_window;
    PickDialog m_pick;
    SummaryDialog m_summaryDialog;
    QProgressDialog* m_progress = nullptr;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_cancel = false;
    // Written by the import's thread until it ends.
    QStringList m_lines;
    bool m_anyAdded = false;
    bool m_inProgressDialog = false;
    QString m_summary;
};

} // namespace vantorel::ui
