// SPDX-License-Identifier: GPL-3.0-or-later
#include "sids_server.h"

#include "archive/frame_key.h"
#include "bounded_http_server.h"
#include "core/shown_text.h"
#include "core/sids_submission.h"
#include "core/utc_time.h"
#include "submission_writer.h"

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <httplib.h>
#include <mutex>
#include <thread>
#include <vector>

namespace vantorel::archiver {
namespace {

// Only these two paths are routed; any other path gets cpp-httplib's 404.
constexpr std::array<std::string_view, 2> SubmissionPaths{"/", "/api/telemetry/"};

// Connections wait here for a thread; when the queue is full the server stops
// accepting until one is taken.
class ConnectionPool final : public httplib::TaskQueue {
public:
    // waiting bounds the queue of accepted connections; route() passes the thread count, so with
    // 64 threads at most 64 connections wait for one.
    ConnectionPool(int threads, std::size_t waiting)
        : m_limit(waiting) {
        for (int i = 0; i < threads; ++i) {
            m_threads.emplace_back([this] { work(); });
        }
    }
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;
    ConnectionPool(ConnectionPool&&) = delete;
    ConnectionPool& operator=(ConnectionPool&&) = delete;
    ~ConnectionPool() override = default;

    void enqueue(std::function<void()> connection) override {
        std::unique_lock lock(m_mutex);
        // Blocking here holds the accepting thread, so further clients stay in the listening
        // socket's backlog; after shutdown it no longer waits even when full.
        m_room.wait(lock, [&] { return m_waiting.size() < m_limit || m_shutdown; });
        m_waiting.push_back(std::move(connection));
        m_work.notify_one();
    }

    // The flag is set under the mutex so a worker checking its wait condition cannot miss it; both
    // conditions are woken so that neither workers nor a blocked enqueue sleep on.
    void shutdown() override {
        {
            const std::lock_guard lock(m_mutex);
            m_shutdown = true;
        }
        m_work.notify_all();
        m_room.notify_all();
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }

private:
    void work() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [&] { return m_shutdown || !m_waiting.empty(); });
            // A worker leaves only once the queue is empty, so connections already queued at
            // shutdown are still served before the join returns.
            if (m_waiting.empty()) {
                return;
            }
            std::function<void()> connection = std::move(m_waiting.front());
            m_waiting.pop_front();
            // A slot is free as soon as a connection is taken, so one blocked enqueue can go on.
            m_room.notify_one();
            // The connection is served without the lock, so other workers and enqueue are not held
            // up by a slow client.
            lock.unlock();
            connection();
            lock.lock();
        }
    }

    std::size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::condition_variable m_room;
    std::deque<std::function<void()>> m_waiting;
    bool m_shutdown = false;
    std::vector<std::thread> m_threads;
};

// The station and reason of the request being answered on this thread, for
// its log line; cpp-httplib logs on the thread that answered.
thread_local std::string t_station;
// Set by answer() and the submit handler, read and cleared by the logger on the same thread.
thread_local std::string t_reason;

// CR and LF in the reason become spaces, so "a\nb" is sent as "a b\n" and logs on one line; an
// empty reason leaves the body empty, as a 201 needs.
void answer(httplib::Response& response, int status, std::string reason = {}) {
    response.status = status;
    if (!reason.empty()) {
        for (char& c : reason) {
            if (c == '\n' || c == '\r') {
                c = ' ';
            }
        }
        response.set_content(reason + "\n", "text/plain; charset=utf-8");
    }
    t_reason = std::move(reason);
}

std::int64_t millisecondsOf(core::UtcMilliseconds time) {
    return time.time_since_epoch().count();
}

} // namespace

SidsServer::SidsServer(archive::Archive& archive, SidsServerOptions options)
    : m_options(std::move(options))
    , m_writer(std::make_unique<SubmissionWriter>(archive))
    , m_http(std::make_unique<BoundedHttpServer>(m_options.requestTimeout)) {
    route();
}

SidsServer::~SidsServer() {
    stop();
}

void SidsServer::route() {
    BoundedHttpServer& http = *m_http;
    const int threads = m_options.connectionThreads;
    // cpp-httplib calls this to make its task queue; each pool lets as many connections wait as it
    // has threads.
    http.new_task_queue = [threads] {
        return new ConnectionPool(threads, static_cast<std::size_t>(threads));
    };
    const auto timeout = m_options.socketTimeout;
    http.set_read_timeout(timeout);
    http.set_write_timeout(timeout);
    // A kept-alive connection idles no longer than a single read or write may take.
    http.set_keep_alive_timeout(static_cast<time_t>(timeout.count()));
    http.set_keep_alive_max_count(1000);
    http.set_payload_max_length(MaximumRequestBytes);
    // An answer's head and body go out in separate writes; without this the
    // body waits for the client's delayed ACK, some 40 ms.
    http.set_tcp_nodelay(true);

    // Runs before routing, so a refused address gets 403 whatever its path or method.
    http.set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            // A thread answers many requests, so what the previous one left is cleared first.
            t_station.clear();
            t_reason.clear();
            if (!m_options.allowed.allows(request.remote_addr)) {
                answer(response, 403, "this address may not submit");
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });

    const auto submit = [this](const httplib::Request& request, httplib::Response& response) {
        // The query is what follows the first '?', empty when there is none: "/api/telemetry/?a=1"
        // gives "a=1".
        const std::size_t question = request.target.find('?');
        const std::string_view query = question == std::string::npos
                                           ? std::string_view()
                                           : std::string_view(request.target).substr(question + 1);
        core::SidsSubmission submission;
        std::string error;
        if (!core::parseSidsSubmission(query, request.body, submission, error)) {
            answer(response, 400, error);
            return;
        }
        // Set only after a successful parse, so a request that fails to parse is logged with "-"
        // as its station.
        t_station = submission.source;
        if (m_options.noradId && submission.noradId != *m_options.noradId) {
            answer(response, 400,
                   "noradID " + std::to_string(submission.noradId) +
                       " is not this server's spacecraft (" + std::to_string(*m_options.noradId) +
                       ")");
            return;
        }
        // Checked before storing, since a frame's time must be one the archive can key on.
        if (!archive::FrameKey::isKeyableTime(millisecondsOf(submission.time))) {
            answer(response, 400, "timestamp is before 1970 or too far ahead");
            return;
        }
        // Blocks until the commit that holds this submission; 503 asks the sender to send again,
        // since nothing of it was kept.
        if (!m_writer->store(submission, request.remote_addr, error)) {
            answer(response, 503, "the archive cannot take it now: " + error);
            return;
        }
        answer(response, 201);
    };
    const auto notAllowed = [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Allow", "POST");
        answer(response, 405, "only POST is taken here");
    };
    // The other methods are routed only to get 405 with an Allow header instead of 404.
    for (const std::string_view path : SubmissionPaths) {
        const std::string pattern(path);
        http.Post(pattern, submit);
        http.Get(pattern, notAllowed);
        http.Put(pattern, notAllowed);
        http.Patch(pattern, notAllowed);
        http.Delete(pattern, notAllowed);
        http.Options(pattern, notAllowed);
    }

    http.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        // A request cut at its bound is told once, below.
        if (!BoundedHttpServer::requestTimedOut()) {
            log(request.remote_addr, t_station, std::to_string(response.status), t_reason);
        }
        // Cleared here too, so a request that skips the pre-routing handler cannot inherit these
        // values.
        t_station.clear();
        t_reason.clear();
    });
    // The bound in seconds as %g, so 10000 ms is written "10" and 2500 ms "2.5".
    const auto bound = std::chrono::duration<double>(m_options.requestTimeout).count();
    char boundText[32];
    std::snprintf(boundText, sizeof(boundText), "%g", bound);
    // The message is built once here, not on each timed-out request.
    http.setTimedOutHandler([this, closed = std::string("closed: the request was not complete "
                                                        "within ") +
                                            boundText + " s"](const std::string& client) {
        log(client, {}, closed, {});
    });
}

void SidsServer::log(const std::string& client, const std::string& station,
                     const std::string& answer, const std::string& reason) const {
    // Without a log function the server runs silently.
    if (!m_options.log) {
        return;
    }
    const auto now =
        std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
    std::string line = core::utcIsoText(now);
    line += ' ';
    core::appendShownText(line, client);
    line += ' ';
    if (station.empty()) {
        line += '-';
    } else {
        core::appendShownText(line, station);
    }
    line += ' ';
    line += answer;
    if (!reason.empty()) {
        line += ' ';
        core::appendShownText(line, reason);
    }
    m_options.log(line);
}

bool SidsServer::listen() {
    // Port 0 lets the system choose; bind_to_any_port returns the chosen port, which port() then
    // reports, or a value not above 0 on failure.
    if (m_options.port == 0) {
        m_port = m_http->bind_to_any_port(m_options.address);
        if (m_port > 0) {
            return true;
        }
    } else if (m_http->bind_to_port(m_options.address, m_options.port)) {
        m_port = m_options.port;
        return true;
    }
    m_errorString =
        "cannot listen on " + m_options.address + ":" +
        (m_options.port == 0 ? std::string("any port") : std::to_string(m_options.port));
    return false;
}

void SidsServer::serve() {
    // m_serving is set before m_stopping is read, while stop() sets m_stopping before reading
    // m_serving: either serve() sees the stop and skips the loop, or stop() sees serving and waits
    // for it to run.
    m_serving = true;
    if (!m_stopping) {
        m_http->listen_after_bind();
    }
    m_serving = false;
}

bool SidsServer::isServing() const {
    return m_http->is_running();
}

void SidsServer::stop() {
    m_stopping = true;
    // cpp-httplib only stops a loop that runs: wait for one that is starting.
    for (int i = 0; i < 1000 && m_serving && !m_http->is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds{1});
    }
    m_http->stop();
}

} // namespace vantorel::archiver
