// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/snapshot.h"

#include "export/image_file.h"

#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>

namespace vantorel::exports {

using namespace Qt::StringLiterals;

namespace {

const QString ConverterName = u"nconvert"_s;

// How long start() waits for the converter to be running. Only the exec is
// waited for, never the conversion.
constexpr int StartTimeoutMs = 10000;

// Conversions that outlived their launcher. Held from a pointer that is never
// freed, so they stay reachable to the end of the program; one that finishes
// while the program still runs is cleaned up then.
QList<QProcess*>& handedOff() {
    static auto* processes = new QList<QProcess*>;
    return *processes;
}

void handOff(QProcess* process) {
    // Unparented so that deleting the launcher, which deletes its children, no longer reaches the
    // process.
    process->setParent(nullptr);
    handedOff().append(process);
    // The process is its own connection context, so this cleanup outlives the launcher;
    // deleteLater waits until the finished signal has returned.
    QObject::connect(process, &QProcess::finished, process, [process] {
        handedOff().removeOne(process);
        process->deleteLater();
    });
}

} // namespace

QString snapshotPath(const QString& imageDirectory, const QDate& date, int number) {
    // Number 1 adds nothing; number 3 puts "-3" between the date and ".bmp".
    const QString suffix = number > 1 ? u'-' + QString::number(number) : QString();
    return imageDirectory + u"vtrl_"_s + date.toString(u"ddMMyyyy") + suffix + u".bmp"_s;
}

QString freeSnapshotPath(const QString& imageDirectory, const QDate& date) {
    int number = 1;
    QString path = snapshotPath(imageDirectory, date, number);
    // The PNG counts too, because the converter deletes the BMP it converted: with only the day's
    // PNG present, number 2 is tried next.
    while (QFileInfo::exists(path) || QFileInfo::exists(convertedPngPath(path))) {
        path = snapshotPath(imageDirectory, date, ++number);
    }
    return path;
}

QString convertedPngPath(const QString& bmpPath) {
    const qsizetype slash = bmpPath.lastIndexOf(u'/');
    const qsizetype dot = bmpPath.lastIndexOf(u'.');
    // The dot must lie in the file name after its first character: "a.b/c" and ".bmp" get ".png"
    // appended, as does a path with no dot, where dot is -1.
    if (dot > slash + 1) {
        return bmpPath.left(dot) + u".png"_s;
    }
    return bmpPath + u".png"_s;
}

QString convertedPngStatusPath(const QString& bmpPath) {
    QString path = bmpPath;
    // replace() changes the copy in place, so "/bmp/x.bmp" gives "/png/x.png".
    return path.replace(u"bmp"_s, u"png"_s, Qt::CaseSensitive);
}

QStringList converterArguments(const QString& bmpPath) {
    return {u"-out"_s,    u"png"_s, u"-transpcolor"_s, u"240"_s, u"240"_s, u"240"_s,
            u"-colors"_s, u"256"_s, u"-quiet"_s,       u"-D"_s,  bmpPath};
}

ImageWriteResult saveSnapshotBitmap(const QImage& image, const QString& path) {
    // A null image is reported without touching any file at path.
    if (image.isNull()) {
        return {false, u"the window could not be captured"_s};
    }
    return writeImageAtomically(image, path, "bmp");
}

ConverterLauncher::ConverterLauncher(QString applicationDirectory, QObject* parent)
    : QObject(parent)
    , m_applicationDirectory(std::move(applicationDirectory)) {
}

ConverterLauncher::~ConverterLauncher() {
    // Not deleted: ~QProcess would kill the conversion (see the header).
    for (QProcess* process : std::as_const(m_running)) {
        // Dropping the launcher's connections first keeps the finished lambda, which touches
        // m_running and emits, from running for a launcher being destroyed.
        process->disconnect(this);
        handOff(process);
    }
}

QString ConverterLauncher::findConverter() const {
    // Only an executable regular file beside the program counts; otherwise PATH is searched,
    // giving empty when nothing is found.
    if (!m_applicationDirectory.isEmpty()) {
        const QFileInfo beside(m_applicationDirectory + u'/' + ConverterName);
        if (beside.isFile() && beside.isExecutable()) {
            return beside.absoluteFilePath();
        }
    }
    return QStandardPaths::findExecutable(ConverterName);
}

ConverterLauncher::StartResult ConverterLauncher::start(const QString& bmpPath) {
    m_errorString.clear();
    const QString program = findConverter();
    if (program.isEmpty()) {
        m_errorString = ConverterName + u" not found"_s;
        return StartResult::NotFound;
    }

    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(converterArguments(bmpPath));
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(process, &QProcess::finished, this,
            [this, process, bmpPath](int exitCode, QProcess::ExitStatus exitStatus) {
                m_running.removeOne(process);
                process->deleteLater();
                emit conversionFinished(bmpPath, exitCode, exitStatus);
            });
    process->start();
    if (!process->waitForStarted(StartTimeoutMs)) {
        m_errorString = process->errorString();
        // Disconnected before kill so the finished lambda never runs for a process that was never
        // added to m_running or reported.
        process->disconnect();
        process->kill();
        process->deleteLater();
        return StartResult::FailedToStart;
    }
    // Listed only once running, so m_running holds just the processes whose end is still to be
    // reported.
    m_running.append(process);
    return StartResult::Started;
}

} // namespace vantorel::exports
