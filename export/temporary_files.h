// SPDX-License-Identifier: GPL-3.0-or-later
// The temporary files that exist at this moment, so that a program ended by a
// signal leaves none of them behind.
//
// AtomicFile registers the name of its temporary file for as long as the file
// may exist. A program that calls removeOnSignals() then, on SIGINT, SIGTERM
// or SIGHUP, has every registered file unlinked and ends as the signal would
// have ended it, so its parent sees the usual status (a shell prints 130 for
// Ctrl+C). Files already renamed into place are not touched.
#pragma once

namespace vantorel::exports {

class TemporaryFiles final {
public:
    TemporaryFiles() = delete;

    // path must stay valid until remove(path). Safe to call from any thread;
    // names beyond a few dozen at a time are not tracked.
    static void add(const char* path);
    static void remove(const char* path);

    // Installs the handlers for SIGINT, SIGTERM and SIGHUP. Signals that were
    // ignored when the program started stay ignored (nohup keeps working).
    static void removeOnSignals();
    // For a program that ends a session of its own accord on SIGINT and
    // SIGTERM: from now on these write their number as one byte to fd (the
    // write end of a non-blocking pipe that the event loop watches) instead of
    // ending the program. SIGHUP still removes the files and ends it.
    static void notifyOnEndSignals(int fd);
};

} // namespace vantorel::exports
