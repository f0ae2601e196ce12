// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the snapshot converter: a shell script named nconvert that
// records the arguments it was started with, one per line, and exits with a
// chosen status, so tests see exactly what the program hands the converter.
#pragma once

#include "tests/support/files.h"

#include <QFile>
#include <QString>
#include <QStringList>

namespace vantorel::testsupport {

// Writes dir/nconvert: after delaySeconds (sleep's argument) it writes its
// arguments to record, then exits with exitCode.
inline bool writeStandInConverter(const QString& dir, const QString& record, int exitCode,
                                  const QString& delaySeconds = QStringLiteral("0")) {
    const QString text = QStringLiteral("#!/bin/sh\nsleep ") + delaySeconds +
                         QStringLiteral("\nprintf '%s\\n' \"$@\" > '") + record +
                         QStringLiteral("'\nexit ") + QString::number(exitCode) +
                         QStringLiteral("\n");
    const QString path = dir + QStringLiteral("/nconvert");
    return writeFile(path, text.toUtf8()) &&
           QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The arguments the stand-in recorded, in order.
inline QStringList recordedArguments(const QString& record) {
    QStringList lines = QString::fromUtf8(readFile(record)).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

} // namespace vantorel::testsupport
