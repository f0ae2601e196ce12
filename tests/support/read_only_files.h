// SPDX-License-Identifier: GPL-3.0-or-later
// A folder and the files in it made read-only for this thread, for a scope:
// their write bits cleared, and, for root (whom write bits do not stop), the
// thread's file-system user turned into "nobody", which drops root's power
// over files as well.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::testsupport {

class ReadOnlyFiles final {
public:
    static constexpr uid_t Nobody = 65534;

    explicit ReadOnlyFiles(const QString& folder)
        : m_folder(QFile::encodeName(folder)) {
        for (const QString& name : QDir(folder).entryList(QDir::Files)) {
            const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
            ::chmod(path.constData(), 0444);
            m_files.push_back(path);
        }
        ::chmod(m_folder.constData(), 0555);
        if (::geteuid() == 0) {
            m_savedFsuid = ::setfsuid(Nobody);
        }
    }
    ~ReadOnlyFiles() {
        if (::geteuid() == 0) {
            ::setfsuid(m_savedFsuid);
        }
        ::chmod(m_folder.constData(), 0755);
        for (const QByteArray& path : m_files) {
            ::chmod(path.constData(), 0644);
        }
    }
    ReadOnlyFiles(const ReadOnlyFiles&) = delete;
    ReadOnlyFiles& operator=(const ReadOnlyFiles&) = delete;

private:
    QByteArray m_folder;
    QList<QByteArray> m_files;
    int m_savedFsuid = 0;
};

} // namespace vantorel::testsupport
