// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reads and writes for tests that check bytes on disk.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>

namespace vantorel::testsupport {

// The file's bytes; a file that cannot be read gives "<unreadable>", so it
// never passes for an empty one.
inline QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// bytes may be a QByteArray, a std::string or a string literal.
inline bool writeFile(const QString& path, QByteArrayView bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), bytes.size()) == bytes.size();
}

} // namespace vantorel::testsupport
