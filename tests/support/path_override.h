// SPDX-License-Identifier: GPL-3.0-or-later
// Puts one directory alone on PATH while it lives, so a test decides which
// program a bare name finds.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace vantorel::testsupport {

class PathOverride final {
public:
    explicit PathOverride(const QString& dir)
        : m_saved(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(dir));
    }
    ~PathOverride() { qputenv("PATH", m_saved); }
    Q_DISABLE_COPY_MOVE(PathOverride)

private:
    QByteArray m_saved;
};

} // namespace vantorel::testsupport
