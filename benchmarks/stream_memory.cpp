// SPDX-License-Identifier: GPL-3.0-or-later
// Memory of a long live session's core: the reader fed in pieces as from a
// connection, with a frame hook, into a store that keeps the newest records.
// Prints the peak resident memory after each stretch of frames next to the
// bytes of hex-dump lines produced so far: the reader and the store must stay
// at a fixed size however long the session, so that a session grows only by
// what keeps the lines.
//
//   stream_memory [PASSES]    (default 40 passes of 10,000 frames)
#include "benchmark_log.h"
#include "core/kiss_reader.h"
#include "core/reader_listener.h"
#include "core/telemetry_store.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <sys/resource.h>

namespace {

using vantorel::core::ChannelGroup;
using vantorel::core::KissReader;
using vantorel::core::TelemetryStore;

// Counts what a window or the decoder would keep or write, keeping none of it.
class CountingListener final : public vantorel::core::ReaderListener {
public:
    void showTimestamp(std::string_view) override {}
    void addHexDumpLine(std::string_view line) override { lineBytes += line.size(); }
    void recordStored(ChannelGroup, int) override {}
    void yieldToEvents() override {}
    void fileFinished() override {}
    void frameReceived(const vantorel::core::ReceivedFrame& frame) override {
        frameBytes += frame.bytes.size();
    }
    bool wantsFrames() const override { return true; }

    std::uint64_t lineBytes = 0;
    std::uint64_t frameBytes = 0;
};

long peakKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::atoi(argv[1]) : 40;
    if (passes < 1) {
        std::fprintf(stderr, "usage: stream_memory [PASSES]\n");
        return 2;
    }
    const auto log = vantorel::benchmarks::makeBenchmarkLog(9500);
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(log.bytes.data()),
                          log.bytes.size());

    TelemetryStore store;
    store.setRetention(TelemetryStore::Retention::KeepNewest);
    store.resetCounts();
    CountingListener listener;
    KissReader reader(store, listener);
    reader.beginStream();
    std::printf("%10s %16s %14s\n", "frames", "hex-dump bytes", "peak RSS KiB");
    const long before = peakKib();
    std::printf("%10d %16d %14ld\n", 0, 0, before);
    std::int64_t frames = 0;
    long afterFirst = 0;
    for (int pass = 1; pass <= passes; ++pass) {
        // Pieces of a TCP segment's size.
        constexpr std::size_t Piece = 1448;
        for (std::size_t at = 0; at < bytes.size(); at += Piece) {
            reader.feed(bytes.subspan(at, std::min(Piece, bytes.size() - at)));
        }
        frames += 10000;
        if (pass == 1) {
            afterFirst = peakKib();
        }
        if (pass == 1 || pass == passes || pass % 10 == 0) {
            std::printf("%10lld %16llu %14ld\n", static_cast<long long>(frames),
                        static_cast<unsigned long long>(listener.lineBytes), peakKib());
        }
    }
    reader.endStream();
    std::printf("growth after the first %d frames: %ld KiB for %llu more hex-dump bytes; "
                "EPS kept %d, rolled over: %s\n",
                10000, peakKib() - afterFirst,
                static_cast<unsigned long long>(listener.lineBytes * (passes - 1) / passes),
                store.count(ChannelGroup::Eps), store.rolledOver(ChannelGroup::Eps) ? "yes" : "no");
    return 0;
}
