// SPDX-License-Identifier: GPL-3.0-or-later
// The SiDS server on both backends: what it stores and how it answers, from
// well-formed submissions of two stations to a table of malformed requests,
// other methods and paths, oversized bodies and clients outside --allow.
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "archiver/sids_server.h"
#include "core/sids_submission.h"
#include "tests/support/archive_backends.h"

#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vantorel;
using archive::Archive;
using archive::ArchiveLocation;
using archiver::SidsServer;
using archiver::SidsServerOptions;

namespace {

constexpr std::int64_t NoradId = 99901;

core::SidsSubmission submissionOf(const std::string& station, int n) {
    core::SidsSubmission submission;
    submission.noradId = NoradId;
    submission.source = station;
    submission.time = *core::parseUtcIso("2026-11-21T10:12:42.560Z") + std::chrono::seconds{n};
    // An EPS-looking frame that differs per n.
    submission.frame = {0x82, 0xA0, 0xA4, 0xA6, static_cast<std::uint8_t>(n), 0x40, 0x60};
    submission.position = {49.73145, 8.95564};
    submission.version = "test";
    return submission;
}

std::string formOf(const std::string& station, int n) {
    return core::sidsFormText(submissionOf(station, n));
}

// A server on a free loopback port, serving from its own thread.
class RunningServer final {
public:
    RunningServer(Archive& archive, SidsServerOptions options) {
        options.address = "127.0.0.1";
        options.port = 0;
        options.log = [this](std::string_view line) {
            const std::lock_guard lock(m_mutex);
            m_lines.emplace_back(line);
        };
        m_server = std::make_unique<SidsServer>(archive, std::move(options));
        m_listening = m_server->listen();
        if (m_listening) {
            m_thread = std::thread([this] { m_server->serve(); });
            // The listening socket takes connections already; this only
            // keeps the first request from racing the accept loop's start.
            for (int i = 0; i < 200 && !m_server->isServing(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
    }
    ~RunningServer() {
        if (m_listening) {
            m_server->stop();
            m_thread.join();
        }
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;
    RunningServer(RunningServer&&) = delete;
    RunningServer& operator=(RunningServer&&) = delete;

    bool listening() const { return m_listening; }
    int port() const { return m_server->port(); }
    httplib::Client client() const {
        httplib::Client client("127.0.0.1", m_server->port());
        client.set_keep_alive(false);
        return client;
    }
    std::vector<std::string> lines() {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }

private:
    std::unique_ptr<SidsServer> m_server;
    bool m_listening = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

int statusOf(const httplib::Result& result) {
    return result ? result->status : -1;
}

// A client that sends its request slowly, each piece well within the
// server's socket timeout, over a raw socket: `opening` at once, then
// `piece` every `pause`, again and again. Tells how long after its first
// byte the server closed the connection, or nothing when it had not within
// `patience`.
std::optional<std::chrono::milliseconds> dribble(int port, const std::string& opening,
                                                 const std::string& piece,
                                                 std::chrono::milliseconds pause,
                                                 std::chrono::milliseconds patience) {
    using Clock = std::chrono::steady_clock;
    const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) {
        return std::nullopt;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(sock);
        return std::nullopt;
    }
    std::optional<std::chrono::milliseconds> closedAfter;
    const auto start = Clock::now();
    std::string next = opening.empty() ? piece : opening;
    while (Clock::now() - start < patience) {
        if (::send(sock, next.data(), next.size(), MSG_NOSIGNAL) < 0) {
            closedAfter =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            break;
        }
        next = piece;
        // Closed, or answered: either ends the slow request.
        pollfd one{sock, POLLIN, 0};
        if (::poll(&one, 1, static_cast<int>(pause.count())) > 0) {
            closedAfter =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
            break;
        }
    }
    ::close(sock);
    return closedAfter;
}

} // namespace

class TestSidsServer final : public QObject {
    Q_OBJECT

    std::unique_ptr<Archive> freshArchive() {
        QFETCH_GLOBAL(QString, backend);
        return testsupport::ArchiveBackends::freshArchive(backend, m_dir);
    }

    static archive::ArchiveStatistics statisticsOf(Archive& archive) {
        archive::ArchiveStatistics statistics;
        std::string error;
        if (!archive::readStatistics(archive, statistics, error)) {
            qWarning("%s", error.c_str());
        }
        return statistics;
    }

private slots:
    void initTestCase_data() { testsupport::addArchiveBackendRows(); }
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void twoStationsAddReceptionsNotFrames() {
        auto archive = freshArchive();
        QVERIFY(archive);
        RunningServer server(*archive, {});
        QVERIFY(server.listening());
        auto client = server.client();
        for (int n = 0; n < 5; ++n) {
            const auto result = client.Post("/api/telemetry/", formOf("QZ9GS", n),
                                            "application/x-www-form-urlencoded");
            QCOMPARE(statusOf(result), 201);
            QVERIFY(result->body.empty());
        }
        auto statistics = statisticsOf(*archive);
        QCOMPARE(statistics.frames, 5);
        QCOMPARE(statistics.receptions, 5);

        // gr-satellites' way: the fields in the query string and the body.
        for (int n = 0; n < 5; ++n) {
            const std::string form = formOf("DL0ABC", n);
            QCOMPARE(statusOf(client.Post("/?" + form, form, "application/x-www-form-urlencoded")),
                     201);
        }
        statistics = statisticsOf(*archive);
        QCOMPARE(statistics.frames, 5);
        QCOMPARE(statistics.receptions, 10);
        QCOMPARE(statistics.stations, 2);

        // A sender that retries what was stored gets 201 again, and adds nothing.
        QCOMPARE(
            statusOf(client.Post("/", formOf("QZ9GS", 3), "application/x-www-form-urlencoded")),
            201);
        statistics = statisticsOf(*archive);
        QCOMPARE(statistics.frames, 5);
        QCOMPARE(statistics.receptions, 10);

        // The station's position is kept.
        archive::Statement* position = archive->database().statement(
            "SELECT latitude, longitude FROM station WHERE callsign = ?");
        QVERIFY(position);
        position->bindBytes(1, std::string_view("DL0ABC"));
        QVERIFY(position->fetch());
        QCOMPARE(position->real(0), 49.73145);
        QCOMPARE(position->real(1), 8.95564);
        QVERIFY(position->run());

        // A request is logged once its answer is written.
        QTRY_COMPARE_WITH_TIMEOUT(server.lines().size(), std::size_t{11}, 2000);
        const auto lines = server.lines();
        QVERIFY2(lines.front().find(" 127.0.0.1 QZ9GS 201") != std::string::npos,
                 lines.front().c_str());
    }

    void refusedRequests_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason");
        const QString form = QString::fromStdString(formOf("QZ9GS", 1));
        const auto changed = [&](const char* from, const char* to) {
            QString text = form;
            text.replace(QLatin1String(from), QLatin1String(to));
            return text;
        };
        QTest::newRow("empty body") << "POST"
                                    << "/" << QString() << 400 << "noradID is missing";
        QTest::newRow("noradID not an integer") << "POST"
                                                << "/" << changed("noradID=99901", "noradID=ninety")
                                                << 400 << "noradID is not a positive integer";
        QTest::newRow("another spacecraft")
            << "POST"
            << "/" << changed("noradID=99901", "noradID=25544") << 400
            << "noradID 25544 is not this server's spacecraft (99901)";
        QTest::newRow("bad timestamp") << "POST"
                                       << "/api/telemetry/" << changed("2026-11-21", "2026-13-21")
                                       << 400 << "timestamp is not an ISO 8601 time in UTC";
        QTest::newRow("frame not hex")
            << "POST"
            << "/" << changed("frame=82A0", "frame=X2A0") << 400 << "frame is not hex";
        QTest::newRow("frame empty")
            << "POST"
            << "/" << changed("frame=82A0A4A6014060", "frame=") << 400 << "frame is empty";
        QTest::newRow("latitude out of range")
            << "POST"
            << "/" << changed("latitude=49.73145N", "latitude=95N") << 400
            << "latitude is not a latitude (-90 to 90, or up to 90N or 90S)";
        QTest::newRow("source missing")
            << "POST"
            << "/" << changed("source=QZ9GS", "") << 400 << "source is missing";
        QTest::newRow("not a form") << "POST"
                                    << "/" << QStringLiteral("{\"frame\": \"%zz\"}") << 400
                                    << "the body is not form-urlencoded";
        QTest::newRow("GET") << "GET"
                             << "/" << QString() << 405 << "only POST is taken here";
        QTest::newRow("PUT") << "PUT"
                             << "/api/telemetry/" << form << 405 << "only POST is taken here";
        QTest::newRow("DELETE") << "DELETE"
                                << "/" << QString() << 405 << "only POST is taken here";
        QTest::newRow("another path") << "POST"
                                      << "/api/telemetry" << form << 404 << QString();
        QTest::newRow("GET another path") << "GET"
                                          << "/index.html" << QString() << 404 << QString();
        QTest::newRow("over 64 KiB")
            << "POST"
            << "/" << form + QStringLiteral("&pad=") + QString(64 * 1024, QLatin1Char('0')) << 413
            << QString();
    }

    void refusedRequests() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, body);
        QFETCH(int, status);
        QFETCH(QString, reason);
        auto archive = freshArchive();
        QVERIFY(archive);
        SidsServerOptions options;
        options.noradId = NoradId;
        RunningServer server(*archive, std::move(options));
        QVERIFY(server.listening());
        auto client = server.client();
        const std::string target = path.toStdString();
        const std::string content = body.toStdString();
        const char* const type = "application/x-www-form-urlencoded";
        httplib::Result result =
            method == QLatin1String("GET")      ? client.Get(target)
            : method == QLatin1String("PUT")    ? client.Put(target, content, type)
            : method == QLatin1String("DELETE") ? client.Delete(target)
                                                : client.Post(target, content, type);
        QCOMPARE(statusOf(result), status);
        if (!reason.isEmpty()) {
            QCOMPARE(QString::fromStdString(result->body), reason + QLatin1Char('\n'));
        }
        const auto statistics = statisticsOf(*archive);
        QCOMPARE(statistics.frames, 0);
        QCOMPARE(statistics.sources, 0);
        QTRY_COMPARE_WITH_TIMEOUT(server.lines().size(), std::size_t{1}, 2000);
        const auto lines = server.lines();
        QVERIFY2(lines.front().find(" " + std::to_string(status)) != std::string::npos,
                 lines.front().c_str());
    }

    void allowList_data() {
        QTest::addColumn<QStringList>("networks");
        QTest::addColumn<int>("status");
        QTest::newRow("everyone") << QStringList() << 201;
        QTest::newRow("loopback allowed") << QStringList{QStringLiteral("127.0.0.0/8")} << 201;
        QTest::newRow("the address itself")
            << QStringList{QStringLiteral("10.1.0.0/16"), QStringLiteral("127.0.0.1")} << 201;
        QTest::newRow("another network") << QStringList{QStringLiteral("10.0.0.0/8")} << 403;
        QTest::newRow("IPv6 only") << QStringList{QStringLiteral("::1/128")} << 403;
    }

    void allowList() {
        QFETCH(QStringList, networks);
        QFETCH(int, status);
        auto archive = freshArchive();
        QVERIFY(archive);
        SidsServerOptions options;
        for (const QString& network : networks) {
            std::string error;
            QVERIFY2(options.allowed.add(network.toStdString(), error), error.c_str());
        }
        RunningServer server(*archive, std::move(options));
        QVERIFY(server.listening());
        auto client = server.client();
        QCOMPARE(
            statusOf(client.Post("/", formOf("QZ9GS", 1), "application/x-www-form-urlencoded")),
            status);
        QCOMPARE(statisticsOf(*archive).frames, status == 201 ? 1 : 0);
    }

    void badNetworks_data() {
        QTest::addColumn<QString>("network");
        QTest::newRow("words") << "intranet";
        QTest::newRow("prefix too long") << "10.0.0.0/33";
        QTest::newRow("IPv6 prefix too long") << "::1/129";
        QTest::newRow("no prefix after slash") << "10.0.0.0/";
        QTest::newRow("negative prefix") << "10.0.0.0/-1";
    }
    void badNetworks() {
        QFETCH(QString, network);
        archiver::ClientFilter filter;
        std::string error;
        QVERIFY(!filter.add(network.toStdString(), error));
        QVERIFY(!error.empty());
        QVERIFY(filter.isEmpty());
    }

    // A whole request must arrive within the request timeout, however
    // steadily its bytes come; other clients are served meanwhile.
    void slowRequestIsClosed_data() {
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QString>("piece");

        const std::string form = formOf("SLOW1", 1);
        const std::string head = "POST /api/telemetry/ HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                 "Content-Type: application/x-www-form-urlencoded\r\n"
                                 "Content-Length: " +
                                 std::to_string(form.size()) + "\r\n\r\n";
        QTest::newRow("request line a byte at a time") << QString() << "P";
        QTest::newRow("head without end")
            << QString::fromStdString(head.substr(0, 50)) << "X-Padding: more\r\n";
        QTest::newRow("body a byte at a time") << QString::fromStdString(head) << "n";
    }

    void slowRequestIsClosed() {
        QFETCH(QString, opening);
        QFETCH(QString, piece);

        auto archive = freshArchive();
        QVERIFY(archive);
        SidsServerOptions options;
        options.connectionThreads = 2;
        options.socketTimeout = std::chrono::seconds{1};
        options.requestTimeout = std::chrono::milliseconds{2000};
        RunningServer server(*archive, std::move(options));
        QVERIFY(server.listening());

        std::optional<std::chrono::milliseconds> closedAfter;
        std::thread slow([&] {
            closedAfter = dribble(server.port(), opening.toStdString(), piece.toStdString(),
                                  std::chrono::milliseconds{250}, std::chrono::seconds{8});
        });
        // Another station, on a kept-alive connection, while the slow one lasts.
        std::this_thread::sleep_for(std::chrono::milliseconds{300});
        auto client = server.client();
        client.set_keep_alive(true);
        for (int n = 0; n < 3; ++n) {
            QCOMPARE(statusOf(client.Post("/api/telemetry/", formOf("QZ9GS", n),
                                          "application/x-www-form-urlencoded")),
                     201);
        }
        slow.join();

        QVERIFY2(closedAfter, "the slow request was still open after 8 s");
        QVERIFY2(*closedAfter >= std::chrono::milliseconds{1900},
                 std::to_string(closedAfter->count()).c_str());
        QVERIFY2(*closedAfter < std::chrono::milliseconds{4500},
                 std::to_string(closedAfter->count()).c_str());
        const auto statistics = statisticsOf(*archive);
        QCOMPARE(statistics.receptions, 3);
        QCOMPARE(statistics.stations, 1);
        QTRY_COMPARE_WITH_TIMEOUT(server.lines().size(), std::size_t{4}, 2000);
        const auto lines = server.lines();
        const auto closed = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find(" 127.0.0.1 - closed: the request was not complete within 2 s") !=
                   std::string::npos;
        });
        QCOMPARE(closed, 1);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestSidsServer)
#include "test_sids_server.moc"
