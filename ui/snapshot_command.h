// SPDX-License-Identifier: GPL-3.0-or-later
// The snapshot button: the client area as a BMP in the image directory, then
// converted to a PNG by nconvert. A later snapshot of the same day takes a
// name of its own ("vtrl_05032015-2.bmp"), so an earlier one is never lost.
//
// Status line: "<bmp> saved" once the BMP is written; "<png> converted and
// saved" only after the converter has exited with 0 and the PNG exists (the
// PNG's name shown with every lower-case "bmp" of the path replaced by "png");
// "<bmp> could not be converted: ..." with the exit status otherwise. A capture
// or save that fails gives "<bmp> could not be saved: <reason>" and nothing is
// started. A converter that cannot be started shows the message box
// "nconvert.exe not found" and the status line keeps " saved".
#pragma once

#include "export/snapshot.h"

#include <QDate>
#include <QObject>

#include <functional>

namespace vantorel::ui {

class Canvas;
class StatusLine;
struct StartupSettings;

class SnapshotCommand final : public QObject {
    Q_OBJECT

public:
    // Captures clientArea into the canvas and saves it in the settings' image
    // directory; the converter is looked for in the program's own directory,
    // then on PATH. A child of parent, living as long as it.
    SnapshotCommand(QWidget* clientArea, Canvas& canvas, StatusLine& statusLine,
                    const StartupSettings& settings, QObject* parent);
    Q_DISABLE_COPY_MOVE(SnapshotCommand)
    ~SnapshotCommand() override;

    void saveSnapshot();

    // Seams for tests: the day the snapshot is named after, and the directory
    // searched for the converter before PATH.
    void setToday(std::function<QDate()> today) { m_today = std::move(today); }
    void setProgramDirectory(const QString& directory);

private:
    void fail(const QString& path, const QString& verdict);
    void conversionFinished(const QString& bmpPath, int exitCode, QProcess::ExitStatus exitStatus);

    QWidget* m_clientArea;
    Canvas& m_canvas;
    StatusLine& m_statusLine;
    const StartupSettings& m_settings;
    std::function<QDate()> m_today;
    exports::ConverterLauncher m_launcher;
};

} // namespace vantorel::ui
