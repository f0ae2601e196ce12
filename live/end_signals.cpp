// SPDX-License-Identifier: GPL-3.0-or-later
#include "end_signals.h"

#include "export/temporary_files.h"

#include <fcntl.h>
#include <unistd.h>

namespace vantorel::live {

EndSignals::EndSignals(QObject* parent)
    : QObject(parent) {
    if (::pipe2(m_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        m_pipe[0] = m_pipe[1] = -1;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &EndSignals::drain);
    exports::TemporaryFiles::notifyOnEndSignals(m_pipe[1]);
}

EndSignals::~EndSignals() {
    if (!isWatching()) {
        return;
    }
    // The handlers are gone before the pipe is: a signal from now on ends the
    // program, its temporary files removed.
    exports::TemporaryFiles::removeOnSignals();
    m_notifier.reset();
    ::close(m_pipe[0]);
    ::close(m_pipe[1]);
}

void EndSignals::drain() {
    char drained[16];
    while (::read(m_pipe[0], drained, sizeof drained) > 0) {
    }
    emit endRequested();
}

} // namespace vantorel::live
