// SPDX-License-Identifier: GPL-3.0-or-later
// The team's own SiDS server: takes the frames that stations submit with the
// SiDS convention (core/sids_submission.h) and stores each in the archive as a
// reception by its station, answering as SatNOGS DB does:
//
//   201  stored (also when it was there already), empty body
//   400  a field missing or invalid, with a one-line reason
//   403  the client's address is outside the allowed networks
//   404  another path than / and /api/telemetry/
//   405  another method than POST on them
//   413  a request over 64 KiB
//   503  the archive could not take it; the sender should try again
//
// HTTP is cpp-httplib's. Connections are served by a fixed number of threads
// with a bounded queue before them, so clients beyond that wait in the
// listening socket's backlog instead of taking memory. A slow or silent
// client cannot hold a thread for long: each read and write gives up after
// the socket timeout, and a whole request must arrive within the request
// timeout from its first byte (bounded_http_server.h), or its connection is
// closed.
#pragma once

#include "archive/archive.h"
#include "client_filter.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::archiver {

class BoundedHttpServer;
class SubmissionWriter;

struct SidsServerOptions {
    std::string address = "127.0.0.1";
    // 0 takes any free port (port() tells which).
    int port = 8040;
    ClientFilter allowed;
    // Submissions for another spacecraft are refused.
    std::optional<std::int64_t> noradId;
    int connectionThreads = 64;
    // Each read and write, and an idle kept-alive connection.
    std::chrono::seconds socketTimeout{5};
    // A whole request, from its first byte to its last.
    std::chrono::milliseconds requestTimeout{10000};
    // One line per request: time, client, station ("-" when none), answer.
    std::function<void(std::string_view line)> log;
};

class SidsServer final {
public:
    static constexpr std::size_t MaximumRequestBytes = 64 * 1024;

    SidsServer(archive::Archive& archive, SidsServerOptions options);
    ~SidsServer();
    SidsServer(const SidsServer&) = delete;
    SidsServer& operator=(const SidsServer&) = delete;
    SidsServer(SidsServer&&) = delete;
    SidsServer& operator=(SidsServer&&) = delete;

    // Takes the address and port; false with errorString() when it cannot.
    bool listen();
    int port() const { return m_port; }
    // Serves until stop(); may be called from any thread, once listening.
    void serve();
    bool isServing() const;
    void stop();

    const std::string& errorString() const { return m_errorString; }

private:
    void route();
    // One line: time, client, station ("-" when none), answer and reason.
    void log(const std::string& client, const std::string& station, const std::string& answer,
             const std::string& reason) const;

    SidsServerOptions m_options;
    std::unique_ptr<SubmissionWriter> m_writer;
    std::unique_ptr<BoundedHttpServer> m_http;
    // A stop that comes while serve() is starting must not be lost.
    std::atomic<bool> m_serving = false;
    std::atomic<bool> m_stopping = false;
    int m_port = 0;
    std::string m_errorString;
};

} // namespace vantorel::archiver
