// SPDX-License-Identifier: GPL-3.0-or-later
#include "bounded_http_server.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

namespace vantorel::archiver {
namespace {

using Clock = std::chrono::steady_clock;

// Whether the request being handled on this thread ran past its deadline.
thread_local bool t_timedOut = false;

// A waiting connection looks this often whether the server is stopping.
constexpr std::chrono::milliseconds StopCheck{100};

// Turns the library's seconds-plus-microseconds settings into milliseconds, dropping microseconds
// below a whole ms: 2 s and 1500 µs give 2001 ms.
std::chrono::milliseconds durationOf(time_t seconds, time_t microseconds) {
    return std::chrono::seconds{seconds} + std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::microseconds{microseconds});
}

// 0 when the wait ended without the event, -1 on an error.
int waitFor(socket_t sock, short event, std::chrono::milliseconds wait) {
    pollfd one{sock, event, 0};
    // A negative wait is raised to 0, since poll with -1 would block forever.
    const int waitMs = static_cast<int>(std::max<std::int64_t>(wait.count(), 0));
    int result = 0;
    // Retried on EINTR with the full wait again, so a signal can lengthen the total wait.
    do {
        result = ::poll(&one, 1, waitMs);
    } while (result < 0 && errno == EINTR);
    return result;
}

// Leaves ip and port unchanged when the address cannot be read or formatted. The numeric flags
// avoid any name lookup.
void addressOf(bool peer, socket_t sock, std::string& ip, int& port) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const int result =
        peer ? ::getpeername(sock, generic, &length) : ::getsockname(sock, generic, &length);
    if (result != 0) {
        return;
    }
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    if (::getnameinfo(generic, length, host.data(), host.size(), service.data(), service.size(),
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host.data();
        port = std::atoi(service.data());
    }
}

// One request's socket: reads are buffered as the library's own stream does
// (its line reader takes a byte at a time) and end at the request's deadline.
class RequestStream final : public httplib::Stream {
public:
    RequestStream(socket_t sock, Clock::time_point deadline, std::chrono::milliseconds readTimeout,
                  std::chrono::milliseconds writeTimeout)
        : m_socket(sock)
        , m_deadline(deadline)
        , m_readTimeout(readTimeout)
        , m_writeTimeout(writeTimeout) {}

    bool timedOut() const { return m_timedOut; }

    bool is_readable() const override {
        // Buffered bytes count as readable without a poll.
        return m_begin < m_end || waitFor(m_socket, POLLIN, readWait()) > 0;
    }

    bool is_writable() const override { return waitFor(m_socket, POLLOUT, m_writeTimeout) > 0; }

    ssize_t read(char* ptr, size_t size) override {
        if (m_begin == m_end) {
            // The wait is flagged as a timeout only once the request deadline has passed. A plain
            // read timeout ending earlier is returned as an error without the flag. The flag is
            // copied to t_timedOut for requestTimedOut().
            if (waitFor(m_socket, POLLIN, readWait()) <= 0) {
                m_timedOut = Clock::now() >= m_deadline;
                t_timedOut = m_timedOut;
                return -1;
            }
            const ssize_t got =
                httplib::detail::read_socket(m_socket, m_buffer.data(), m_buffer.size(), 0);
            // 0 (peer closed) and errors pass through unchanged.
            if (got <= 0) {
                return got;
            }
            m_begin = 0;
            m_end = static_cast<std::size_t>(got);
        }
        // Reads are served from the buffer, with at most 4096 bytes per system call.
        const std::size_t taken = std::min(size, m_end - m_begin);
        std::copy_n(m_buffer.data() + m_begin, taken, ptr);
        m_begin += taken;
        return static_cast<ssize_t>(taken);
    }

    // A request that never arrived whole gets no answer: the library would
    // call it malformed.
    ssize_t write(const char* ptr, size_t size) override {
        if (m_timedOut || !is_writable()) {
            return -1;
        }
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE.
        return httplib::detail::send_socket(m_socket, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        addressOf(true, m_socket, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        addressOf(false, m_socket, ip, port);
    }

    socket_t socket() const override { return m_socket; }

private:
    std::chrono::milliseconds readWait() const {
        // Each wait is the time left before the deadline, capped by the read timeout and never
        // below 0. A deadline 3 s away with a 5 s read timeout gives 3000 ms. Rounding up turns
        // 0.4 ms left into 1 ms rather than 0.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now());
        return std::clamp(left, std::chrono::milliseconds{0}, m_readTimeout);
    }

    socket_t m_socket;
    Clock::time_point m_deadline;
    std::chrono::milliseconds m_readTimeout;
    std::chrono::milliseconds m_writeTimeout;
    bool m_timedOut = false;
    std::array<char, 4096> m_buffer{};
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

} // namespace

bool BoundedHttpServer::requestTimedOut() {
    // The flag is thread_local, so each connection thread sees only its own request.
    return t_timedOut;
}

BoundedHttpServer::BoundedHttpServer(std::chrono::milliseconds requestTimeout)
    : m_requestTimeout(requestTimeout) {
}

bool BoundedHttpServer::awaitRequest(socket_t sock) const {
    // Waits for the keep-alive time in StopCheck slices. Between slices it checks svr_sock_, so a
    // stopping server ends idle connections within about 100 ms.
    const auto end = Clock::now() + std::chrono::seconds{keep_alive_timeout_sec_};
    while (svr_sock_ != INVALID_SOCKET) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        const int ready = waitFor(sock, POLLIN, std::min(left, StopCheck));
        // A poll error (-1) ends the connection just like a byte arriving ends the wait, but
        // returns false.
        if (ready != 0) {
            return ready > 0;
        }
    }
    return false;
}

bool BoundedHttpServer::process_and_close_socket(socket_t sock) {
    const auto readTimeout = durationOf(read_timeout_sec_, read_timeout_usec_);
    const auto writeTimeout = durationOf(write_timeout_sec_, write_timeout_usec_);
    bool ok = false;
    // Serves at most keep_alive_max_count_ requests. left == 1 tells process_request this is the
    // last one, so it closes the connection.
    for (std::size_t left = keep_alive_max_count_; left > 0 && awaitRequest(sock); --left) {
        // Reset per request so requestTimedOut() never reports an earlier request. The deadline
        // counts from just after the first byte was seen.
        t_timedOut = false;
        RequestStream stream(sock, Clock::now() + m_requestTimeout, readTimeout, writeTimeout);
        bool closed = false;
        ok = process_request(stream, left == 1, closed, nullptr);
        // A request cut off at its bound closes the connection after the handler is told, even if
        // process_request returned true.
        if (stream.timedOut()) {
            if (m_timedOut) {
                std::string client;
                int port = 0;
                stream.get_remote_ip_and_port(client, port);
                m_timedOut(client);
            }
            ok = false;
            break;
        }
        if (!ok || closed) {
            break;
        }
    }
    ::shutdown(sock, SHUT_RDWR);
    // shutdown before close lets the peer see the end of the connection.
    httplib::detail::close_socket(sock);
    return ok;
}

} // namespace vantorel::archiver
