// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include <QFile>
#include <QLocale>

namespace vantorel::ui {

// The point is used only when it is a single Latin-1 character, so a ',' locale yields ','.
// Anything longer or outside Latin-1 falls back to '.'.
char Session::localeDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point.front().unicode() <= 0xFF) {
        return static_cast<char>(point.front().toLatin1());
    }
    return '.';
}

// m_store is declared before m_reader, so it is constructed first and the reader is handed a store
// that already exists.
Session::Session(core::ReaderListener& listener, QObject* parent)
    : QObject(parent)
    , m_reader(m_store, listener)
    , m_decimalSeparator(localeDecimalSeparator()) {
}

Session::~Session() = default;

// decodeName and encodeName convert between the file name bytes in m_currentFileName and shown
// text.
QString Session::currentFile() const {
    return QFile::decodeName(QByteArray::fromStdString(m_currentFileName));
}

void Session::setCurrentFile(const QString& path) {
    setCurrentFile(QFile::encodeName(path).toStdString());
}

// currentFileChanged is emitted only on a real change, and this also applies to the QString
// overload.
void Session::setCurrentFile(const std::string& fileName) {
    if (fileName != m_currentFileName) {
        m_currentFileName = fileName;
        emit currentFileChanged(currentFile());
    }
}

void Session::setLive(bool live) {
    if (live != m_live) {
        m_live = live;
        emit liveChanged(m_live);
    }
}

// Equal limits emit nothing, so views redraw only when the limits in force change.
void Session::setLimits(const core::ChannelLimits& limits) {
    if (limits == m_limits) {
        return;
    }
    m_limits = limits;
    emit limitsChanged();
}

} // namespace vantorel::ui
