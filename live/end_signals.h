// SPDX-License-Identifier: GPL-3.0-or-later
// SIGINT and SIGTERM as an event of the event loop, for a program that ends a
// live reception of its own accord: the reception shows what has arrived and
// closes its recording, as the user's Stop does, and the program then ends.
//
// The signal handler only writes the signal's number to a pipe, which a
// socket notifier watches (see TemporaryFiles::notifyOnEndSignals); SIGHUP
// still removes the temporary files and ends the program at once. A signal
// that was ignored when the program started stays ignored. Once this object
// is gone, the signals end the program as TemporaryFiles::removeOnSignals()
// has them do.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

namespace vantorel::live {

class EndSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EndSignals)

public:
    // One per program: the signals go to the latest made.
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

    // False when the pipe could not be made; the signals then end the program
    // as before.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    // In the event loop, after one or more signals.
    void endRequested();

private:
    void drain();

    int m_pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace vantorel::live
