// SPDX-License-Identifier: GPL-3.0-or-later
// The window snapshot: where the picture goes, writing it as a BMP, and
// handing it to the converter that turns it into a PNG.
//
// Path: ImageDirectory + "vtrl_" + DDMMYYYY (local date) + ".bmp". The image
// directory is a plain prefix: "/pics" gives "/picsvtrl_05032015.bmp". The
// first snapshot of a day takes the day's name; a later one never replaces it
// and adds a number instead: "vtrl_05032015-2.bmp", "-3", ...
//
// The converter is started with an argument vector, never through a shell:
//   nconvert -out png -transpcolor 240 240 240 -colors 256 -quiet -D <bmp path>
// so blanks, ";" or quotes in the path cannot change what runs. It writes the
// PNG beside the BMP, the extension replaced by "png", and deletes the BMP.
#pragma once

#include "export/image_file.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class QImage;

namespace vantorel::exports {

// date is the local date of the snapshot; number 2 and up is added to the
// name.
QString snapshotPath(const QString& imageDirectory, const QDate& date, int number = 1);
// The snapshot path of the day that no earlier snapshot holds: neither its
// BMP nor the PNG the converter made of it exists.
QString freeSnapshotPath(const QString& imageDirectory, const QDate& date);

// The file the converter writes: bmpPath with its extension replaced by "png"
// ("a/vtrl_05032015.bmp" -> "a/vtrl_05032015.png"); a name without extension
// gets ".png" appended.
QString convertedPngPath(const QString& bmpPath);

// The PNG's name as the status line shows it: every lower-case "bmp" of the
// path replaced by "png", directories included.
QString convertedPngStatusPath(const QString& bmpPath);

// The converter's arguments; bmpPath is always the last one, whole.
QStringList converterArguments(const QString& bmpPath);

// Writes image as a BMP file at path, through a temporary file in the same
// directory, so an earlier picture of the day is replaced only by a complete one.
ImageWriteResult saveSnapshotBitmap(const QImage& image, const QString& path);

// Starts the converter and reports its end. It looks for "nconvert" in the
// program's own directory first, then on PATH.
//
// A conversion outlives the launcher: QProcess kills its child when it is
// destroyed, so processes still running when the launcher goes (the window
// closed, the program ending) are handed off instead: no longer reported,
// unparented, and kept until they finish, or never deleted if the program ends
// first. They have no pipes to us (input from the null device, output
// discarded, errors on our own standard error), so they run to their end after
// we are gone. startDetached would have lost the exit status that the status
// line reports.
class ConverterLauncher final : public QObject {
    Q_OBJECT

public:
    enum class StartResult { Started, NotFound, FailedToStart };

    // applicationDirectory is searched before PATH: the window passes
    // QCoreApplication::applicationDirPath(), tests a directory of their own.
    explicit ConverterLauncher(QString applicationDirectory, QObject* parent = nullptr);
    ~ConverterLauncher() override;
    Q_DISABLE_COPY_MOVE(ConverterLauncher)

    void setApplicationDirectory(const QString& directory) { m_applicationDirectory = directory; }

    // The converter's full path, or empty when there is none.
    QString findConverter() const;

    // Returns once the converter runs (or could not be started); the end comes
    // later through conversionFinished. Never waits for the conversion.
    StartResult start(const QString& bmpPath);

    // How the last failed start went, for messages and logs.
    const QString& errorString() const { return m_errorString; }

signals:
    // exitCode is meaningful only when exitStatus is NormalExit.
    void conversionFinished(const QString& bmpPath, int exitCode, QProcess::ExitStatus exitStatus);

private:
    QString m_applicationDirectory;
    QString m_errorString;
    QList<QProcess*> m_running;
};

} // namespace vantorel::exports
