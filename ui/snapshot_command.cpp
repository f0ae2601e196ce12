// SPDX-License-Identifier: GPL-3.0-or-later
#include "snapshot_command.h"

#include "canvas.h"
#include "message_box.h"
#include "startup_settings.h"
#include "status_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace vantorel::ui {

using namespace Qt::StringLiterals;

// m_today reads the current date unless setToday replaces it. The converter is first looked for in
// the application directory.
SnapshotCommand::SnapshotCommand(QWidget* clientArea, Canvas& canvas, StatusLine& statusLine,
                                 const StartupSettings& settings, QObject* parent)
    : QObject(parent)
    , m_clientArea(clientArea)
    , m_canvas(canvas)
    , m_statusLine(statusLine)
    , m_settings(settings)
    , m_today([] { return QDate::currentDate(); })
    , m_launcher(QCoreApplication::applicationDirPath()) {
    setObjectName(u"SnapshotCommand"_s);
    // Conversion runs apart from saveSnapshot. The status line learns its outcome only when this
    // signal arrives.
    connect(&m_launcher, &exports::ConverterLauncher::conversionFinished, this,
            &SnapshotCommand::conversionFinished);
}

SnapshotCommand::~SnapshotCommand() = default;

void SnapshotCommand::setProgramDirectory(const QString& directory) {
    m_launcher.setApplicationDirectory(directory);
}

void SnapshotCommand::fail(const QString& path, const QString& verdict) {
    m_statusLine.showResult(path, verdict, StatusLine::Outcome::Failure);
}

// Draws the client area, window background and children, into the canvas image, then saves that
// image as a BMP. A null canvas image is not drawn into but is still handed to the save.
void SnapshotCommand::saveSnapshot() {
    // The capture comes first, so the picture shows the status line as it was
    // before the click.
    QImage& canvas = m_canvas.image();
    if (!canvas.isNull()) {
        QPainter painter(&canvas);
        m_clientArea->render(&painter, QPoint(), QRegion(),
                             QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }

    if (m_settings.imageDirectoryIsPictures) {
        // The pictures folder is the user's own: a fresh account may not have it yet.
        QDir().mkpath(m_settings.imageDirectory);
    }
    // freeSnapshotPath picks a name for the day in the image directory that no earlier snapshot
    // holds.
    const QString bmpPath = exports::freeSnapshotPath(m_settings.imageDirectory, m_today());
    const auto saved = exports::saveSnapshotBitmap(canvas, bmpPath);
    if (!saved.ok) {
        fail(bmpPath, u" could not be saved: "_s + saved.errorString);
        return;
    }
    m_statusLine.showResult(bmpPath, u" saved"_s, StatusLine::Outcome::Success);

    // A converter that does not start leaves the BMP saved and the status line at " saved". Only
    // the message box tells of it.
    if (m_launcher.start(bmpPath) != exports::ConverterLauncher::StartResult::Started) {
        showMessageBox(m_clientArea->window(), u"nconvert.exe not found"_s, u"Error"_s,
                       QMessageBox::Information);
    }
}

// Success needs three things in this order: a normal exit, exit code 0, and the PNG on disk. The
// first that fails names the reason.
void SnapshotCommand::conversionFinished(const QString& bmpPath, int exitCode,
                                         QProcess::ExitStatus exitStatus) {
    if (exitStatus != QProcess::NormalExit) {
        fail(bmpPath, u" could not be converted: nconvert crashed"_s);
        return;
    }
    if (exitCode != 0) {
        fail(bmpPath,
             u" could not be converted: nconvert exit status "_s + QString::number(exitCode));
        return;
    }
    if (!QFileInfo::exists(exports::convertedPngPath(bmpPath))) {
        fail(bmpPath, u" could not be converted: nconvert wrote no PNG"_s);
        return;
    }
    m_statusLine.showResult(exports::convertedPngStatusPath(bmpPath), u" converted and saved"_s,
                            StatusLine::Outcome::Success);
}

} // namespace vantorel::ui
