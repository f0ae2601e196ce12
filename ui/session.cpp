// SPDX-License-Identifier: GPL-3.0-or-later
#include "session.h"

#include <QLocale>

namespace vantorel::ui {

char Session::localeDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point.front().unicode() <= 0xFF) {
        return static_cast<char>(point.front().toLatin1());
    }
    return '.';
}

Session::Session(core::ReaderListener& listener, QObject* parent)
    : QObject(parent)
    , m_reader(m_store, listener)
    , m_decimalSeparator(localeDecimalSeparator()) {
}

Session::~Session() = default;

void Session::setCurrentFile(const QString& path) {
    if (path != m_currentFile) {
        m_currentFile = path;
        emit currentFileChanged(m_currentFile);
    }
}

void Session::setLive(bool live) {
    if (live != m_live) {
        m_live = live;
        emit liveChanged(m_live);
    }
}

void Session::setLimits(const core::ChannelLimits& limits) {
    if (limits == m_limits) {
        return;
    }
    m_limits = limits;
    emit limitsChanged();
}

} // namespace vantorel::ui
