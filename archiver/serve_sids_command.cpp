// SPDX-License-Identifier: GPL-3.0-or-later
// serve-sids: the team's own SiDS server, storing what stations submit in the
// archive until SIGINT or SIGTERM.
#include "archive_argument.h"
#include "commands.h"
#include "messages.h"
#include "sids_server.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace vantorel::archiver {

int runServeSids(const ArchiverOptions& options, const archive::ArchiveLocation& location,
                 Output&) {
    SidsServerOptions serverOptions;
    for (const std::string& network : options.allow) {
        std::string error;
        if (!serverOptions.allowed.add(network, error)) {
            writeError("--allow: " + error);
            return UsageError;
        }
    }
    // Blocked before any thread is made, so that every thread inherits it and
    // only the waiter below takes the signals: a signal handler may not stop
    // the server.
    // A server started in the background of a script inherits SIGINT ignored;
    // it is still stopped by it.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const auto archive = openArchive(location, archive::Archive::Access::Create);
    if (!archive) {
        return Failure;
    }
    serverOptions.address = options.listen.host;
    serverOptions.port = options.listen.port;
    serverOptions.noradId = options.noradId;
    static std::mutex logMutex;
    serverOptions.log = [](std::string_view line) {
        const std::lock_guard lock(logMutex);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    };
    SidsServer server(*archive, std::move(serverOptions));
    if (!server.listen()) {
        writeError(server.errorString());
        return Failure;
    }
    writeError("taking SiDS submissions on " + options.listen.host + ":" +
               std::to_string(server.port()) + " into " + archive->location().displayText());

    std::atomic<bool> signalled = false;
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        signalled = true;
        server.stop();
    });
    server.serve();
    if (!signalled) {
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    writeError("stopped");
    return Success;
}

} // namespace vantorel::archiver
