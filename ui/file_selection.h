// SPDX-License-Identifier: GPL-3.0-or-later
// The file selection command "Open KISS File".
//
// The user picks one or more KISS logs; their full paths go into the selection, which
// keeps them sorted with letter case ignored, so the files are read in that
// order whatever order they were picked in. The counts are reset first (the
// tables keep their older records above the new counts); then, for each path,
// the current file and the status line name it, the window processes its
// events, and the reader reads it. A cancelled dialog leaves the selection as it was
// and reads the previous selection again.
//
// A file that cannot be read does not end the command: the status line says
// "<path> could not be read: <reason>", the other files are still read, and
// after the last one the status line shows that failure again (and how many
// more there were; the tooltip lists them all) instead of the last path.
//
// While a reading runs, "Open KISS File" is disabled so the command cannot
// start twice; the window may ask the reading to stop between frames.
//
// When the selection is read, the status line names the first file that could
// not be read ("<path> could not be read: <reason>"), or else the first whose
// reading met anything ("<path>: 3 bytes outside frames, 1 frame cut off",
// records dropped, no KISS log at all), with the number of further such files;
// its tooltip tells them all, with every count of each reading. A clean
// selection leaves the last path there.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QWidget;

namespace vantorel::core {
class ReaderListener;
} // namespace vantorel::core

namespace vantorel::ui {

class Session;
class StatusLine;

// The selection: full paths in ascending order, letter case ignored.
class SortedPathList final {
public:
    void clear() { m_paths.clear(); }
    // Puts the path in its sorted place (after equal ones).
    void add(const QString& path);
    int count() const { return static_cast<int>(m_paths.size()); }
    const QString& at(int i) const { return m_paths[i]; }
    const QStringList& paths() const { return m_paths; }

private:
    QStringList m_paths;
};

// Shows the file-open dialog: the picked full paths, or nothing when the user
// cancelled. Tests replace it so nothing modal blocks them.
using OpenFilesDialog = std::function<std::optional<QStringList>(QWidget* parent)>;

// The toolkit's file-open dialog: several files, filters "Log Files (*.kss)"
// and "All Files (*.*)".
std::optional<QStringList> showKissFileDialog(QWidget* parent);

class FileSelection final {
public:
    // A reading takes the session's store, reader and current file; the
    // listener's stop request ends it; the status line names each file.
    FileSelection(QWidget* window, Session& session, const core::ReaderListener& listener,
                  StatusLine& statusLine, QAction* openCommand);
    Q_DISABLE_COPY_MOVE(FileSelection)

    void setDialog(OpenFilesDialog dialog) { m_dialog = std::move(dialog); }

    // The menu command: dialog, then the reading of the selection.
    void openKissFiles();
    // The same command for paths given without the dialog (the command line,
    // files dropped onto the window). Ignored while a reading runs.
    void openFiles(const QStringList& paths);
    // Reads log as the one file of a selection named path (which need not
    // exist): the frames of an archived pass, read as its log would be.
    void openLog(const QString& path, const QByteArray& log);

    bool isReading() const { return m_reading; }
    const SortedPathList& selectedPaths() const { return m_selectedPaths; }

private:
    void readList();

    QWidget* m_window;
    Session& m_session;
    const core::ReaderListener& m_listener;
    StatusLine& m_statusLine;
    QAction* m_openCommand;
    OpenFilesDialog m_dialog = showKissFileDialog;
    SortedPathList m_selectedPaths;
    // The bytes openLog reads instead of the file of its path.
    std::optional<QByteArray> m_log;
    bool m_reading = false;
};

} // namespace vantorel::ui
