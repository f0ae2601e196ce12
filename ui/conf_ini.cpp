// SPDX-License-Identifier: GPL-3.0-or-later
#include "conf_ini.h"

#include <QFile>

namespace vantorel::ui {

namespace {

// Only blanks are trimmed: a tab belongs to the key or value it stands next to.
QStringView trimBlanks(QStringView text) {
    // Only the space character is stripped, from both ends.
    while (text.startsWith(u' ')) {
        text = text.mid(1);
    }
    while (text.endsWith(u' ')) {
        text.chop(1);
    }
    return text;
}

} // namespace

ConfSettings parseConfIni(QStringView text) {
    ConfSettings settings;
    // A CR left at the end of a line split at LF is removed, so CR LF files parse like LF files.
    for (QStringView line : text.split(u'\n')) {
        if (line.endsWith(u'\r')) {
            line.chop(1);
        }
        // Only a "#" in the very first column makes a comment.
        if (line.isEmpty() || line.front() == u'#') {
            continue;
        }
        // Only the first "=" splits the line, so a value may itself contain "=".
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        const QStringView key = trimBlanks(line.left(equals));
        const QStringView value = trimBlanks(line.mid(equals + 1));
        if (key.compare(u"IMAGE_PATH", Qt::CaseInsensitive) == 0) {
            // Each matching line overwrites the value before it, so the last line wins.
            settings.imageDirectory = value.toString();
        } else if (key.compare(u"SCREENSHOT", Qt::CaseInsensitive) == 0) {
            // Any value other than YES sets false rather than leaving the setting unset.
            settings.showSnapshotButton = value.compare(u"YES", Qt::CaseInsensitive) == 0;
        }
    }
    return settings;
}

ConfSettings readConfIni(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing or unreadable file yields settings with every field unset.
        return {};
    }
    return parseConfIni(QString::fromUtf8(file.readAll()));
}

} // namespace vantorel::ui
