// SPDX-License-Identifier: GPL-3.0-or-later
// A load of SiDS submissions against a running serve-sids: CLIENTS connections
// (kept alive) submit for SECONDS as STATIONS stations (default: one per
// connection; connections of one station share out its frames). Every
// station hears the same frames, one every 20 ms of the spacecraft's time, as
// stations of a team do during a pass, so the archive merges them: each frame
// once, with one reception per station.
//
//   sids_load PORT CLIENTS SECONDS ARCHIVE [STATIONS]
//
// Prints submissions per second, the median and p99 answer times, and then
// checks the archive: every answered 201 must be a reception there (0 lost).
#include "archive/archive.h"
#include "archive/archive_statistics.h"
#include "core/sids_submission.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <httplib.h>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int64_t NoradId = 99901;
constexpr std::int64_t FrameSpacingMs = 20;

struct ClientResult {
    std::vector<double> answerMs;
    std::int64_t taken = 0;
    std::int64_t failed = 0;
    // Why the others were not taken: an answer's status, or the client's error.
    std::map<std::string, std::int64_t> whyNot;
    // The frames answered 201: each must be a reception of this station.
    std::set<int> takenFrames;
};

std::string formOf(int client, int frame) {
    vantorel::core::SidsSubmission submission;
    submission.noradId = NoradId;
    submission.source = "BENCH" + std::to_string(client);
    submission.time = *vantorel::core::parseUtcIso("2026-11-21T10:00:00Z") +
                      std::chrono::milliseconds{frame * FrameSpacingMs};
    submission.frame = {0x82,
                        0xA0,
                        0xA4,
                        0xA6,
                        0x40,
                        0x40,
                        0x60,
                        0x03,
                        0xF0,
                        static_cast<std::uint8_t>(frame >> 16),
                        static_cast<std::uint8_t>(frame >> 8),
                        static_cast<std::uint8_t>(frame)};
    submission.position = {49.7 + client * 0.01, 8.9};
    submission.version = "load";
    return vantorel::core::sidsFormText(submission);
}

// Connection `client` of `sharing` sends every sharing-th frame of its station.
void submitUntil(int port, int station, int client, int sharing, Clock::time_point end,
                 ClientResult& result) {
    httplib::Client http("127.0.0.1", port);
    http.set_keep_alive(true);
    http.set_read_timeout(30);
    // As senders do (Qt's HTTP, Python's http.client): a request's head and
    // body written apart would otherwise wait for the server's delayed ACK.
    http.set_tcp_nodelay(true);
    for (int frame = client; Clock::now() < end; frame += sharing) {
        const std::string form = formOf(station, frame);
        const auto start = Clock::now();
        const auto answer = http.Post("/api/telemetry/", form, "application/x-www-form-urlencoded");
        result.answerMs.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (answer && answer->status == 201) {
            ++result.taken;
            result.takenFrames.insert(frame);
        } else {
            ++result.failed;
            ++result.whyNot[answer ? std::to_string(answer->status)
                                   : httplib::to_string(answer.error())];
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fputs("usage: sids_load PORT CLIENTS SECONDS ARCHIVE [STATIONS]\n", stderr);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int clients = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    const std::string location = argv[4];
    const int stations = std::max(1, std::min(clients, argc == 6 ? std::atoi(argv[5]) : clients));
    const int sharing = (clients + stations - 1) / stations;

    std::vector<ClientResult> results(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds{seconds};
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back(submitUntil, port, client / sharing, client % sharing, sharing, end,
                             std::ref(results[static_cast<std::size_t>(client)]));
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();

    std::vector<double> answers;
    std::int64_t taken = 0;
    std::int64_t failed = 0;
    std::set<int> frames;
    std::map<std::string, std::int64_t> whyNot;
    for (const ClientResult& result : results) {
        answers.insert(answers.end(), result.answerMs.begin(), result.answerMs.end());
        taken += result.taken;
        failed += result.failed;
        frames.insert(result.takenFrames.begin(), result.takenFrames.end());
        for (const auto& [why, count] : result.whyNot) {
            whyNot[why] += count;
        }
    }
    std::sort(answers.begin(), answers.end());
    const auto percentile = [&](double p) {
        return answers.empty() ? 0.0
                               : answers[std::min(answers.size() - 1,
                                                  static_cast<std::size_t>(
                                                      p * static_cast<double>(answers.size())))];
    };
    std::printf(
        "%d clients as %d stations, %.1f s: %lld submissions taken (%.0f/s), %lld not taken, "
        "answer median %.2f ms, p99 %.2f ms\n",
        clients, (clients + sharing - 1) / sharing, elapsed, static_cast<long long>(taken),
        static_cast<double>(taken) / elapsed, static_cast<long long>(failed), percentile(0.5),
        percentile(0.99));

    for (const auto& [why, count] : whyNot) {
        std::printf("not taken: %lld (%s)\n", static_cast<long long>(count), why.c_str());
    }

    std::string error;
    const auto archive =
        vantorel::archive::Archive::open(*vantorel::archive::ArchiveLocation::fromText(location),
                                         vantorel::archive::Archive::Access::Read, error);
    if (!archive) {
        std::fprintf(stderr, "cannot open the archive: %s\n", error.c_str());
        return 1;
    }
    vantorel::archive::ArchiveStatistics statistics;
    if (!vantorel::archive::readStatistics(*archive, statistics, error)) {
        std::fprintf(stderr, "cannot read the archive: %s\n", error.c_str());
        return 1;
    }
    // Every 201 is one station's reception of one frame; none is sent twice.
    const std::int64_t lost = taken - statistics.receptions;
    std::printf(
        "archive: %lld frames (%zu distinct frames answered), %lld receptions; lost: %lld\n",
        static_cast<long long>(statistics.frames), frames.size(),
        static_cast<long long>(statistics.receptions), static_cast<long long>(lost));
    return lost == 0 && static_cast<std::size_t>(statistics.frames) == frames.size() ? 0 : 1;
}
