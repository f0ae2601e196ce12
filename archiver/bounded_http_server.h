// SPDX-License-Identifier: GPL-3.0-or-later
// cpp-httplib's server with a bound on each whole request. The library only
// bounds each read, so a client that sends a byte now and then could keep a
// connection thread for as long as it likes; here every request must arrive
// complete (request line, head and body) within the request timeout, counted
// from its first byte, or its connection is closed unanswered. The answer is
// not part of the bound: it is written after the request was handled, and a
// frame that was stored must still be answered.
//
// The HTTP itself stays the library's: only the connection's keep-alive loop
// and the socket under each request are ours (the library's are compiled into
// it, with no deadline), and each request is parsed and answered by
// httplib::Server::process_request.
#pragma once

#include <chrono>
#include <functional>
#include <httplib.h>
#include <string>

namespace vantorel::archiver {

class BoundedHttpServer final : public httplib::Server {
public:
    explicit BoundedHttpServer(std::chrono::milliseconds requestTimeout);
    ~BoundedHttpServer() override = default;
    BoundedHttpServer(const BoundedHttpServer&) = delete;
    BoundedHttpServer& operator=(const BoundedHttpServer&) = delete;
    BoundedHttpServer(BoundedHttpServer&&) = delete;
    BoundedHttpServer& operator=(BoundedHttpServer&&) = delete;

    // Whether the request this thread is handling ran past its bound; the
    // library still logs it (as malformed) before the handler below is told.
    static bool requestTimedOut();
    // Called with the client's address for each request closed at its bound.
    void setTimedOutHandler(std::function<void(const std::string& client)> handler) {
        m_timedOut = std::move(handler);
    }

private:
    bool process_and_close_socket(socket_t sock) override;
    // Until the next request's first byte; false when none came within the
    // keep-alive time or the server stops.
    bool awaitRequest(socket_t sock) const;

    std::chrono::milliseconds m_requestTimeout;
    std::function<void(const std::string& client)> m_timedOut;
};

} // namespace vantorel::archiver
