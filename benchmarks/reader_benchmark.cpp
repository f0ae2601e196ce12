// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of the reader and decoder on EPS frames, against a
// straightforward hex dumper as the yardstick.
//
//   BM_DecodeWithHexDump     reader + decoder + every hex-dump line, consumed
//   BM_DecodeToStore         reader + decoder into the store, no hex dump
//   BM_DecodeToRing/0, /1    100,000 EPS frames into a live session's store,
//                            whose table turns ten times over; without and
//                            with the hex dump
//   BM_StraightforwardDumper a plain byte loop that unescapes each frame and
//                            formats it with snprintf into a new std::string
//
// The store keeps 10,000 records per kind; the log holds fewer EPS frames than
// that and the counts are reset before every reading, so every packet is
// decoded and stored in every iteration.
#include "benchmark_log.h"
#include "core/kiss_reader.h"
#include "core/reader_listener.h"
#include "core/telemetry_store.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace {

using vantorel::benchmarks::BenchmarkLog;
using vantorel::benchmarks::makeBenchmarkLog;

constexpr int DataFrames = 9500;

const BenchmarkLog& benchmarkLog() {
    static const BenchmarkLog log = makeBenchmarkLog(DataFrames);
    return log;
}

std::span<const std::uint8_t> asBytes(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

// Touches everything the window would take from the reader.
class ConsumingListener final : public vantorel::core::ReaderListener {
public:
    explicit ConsumingListener(bool wantsLines)
        : m_wantsLines(wantsLines) {}

    void showTimestamp(std::string_view timestamp) override { m_sum += timestamp.size(); }
    void addHexDumpLine(std::string_view line) override {
        m_sum += line.size() + static_cast<unsigned char>(line[line.size() / 2]);
    }
    void recordStored(vantorel::core::ChannelGroup group, int slot) override {
        m_sum += static_cast<std::size_t>(group) + static_cast<std::size_t>(slot);
    }
    void yieldToEvents() override {}
    void fileFinished() override {}
    bool wantsHexDumpLines() const override { return m_wantsLines; }

    std::size_t sum() const { return m_sum; }

private:
    bool m_wantsLines;
    std::size_t m_sum = 0;
};

void runReader(benchmark::State& state, bool wantsLines) {
    const BenchmarkLog& log = benchmarkLog();
    vantorel::core::TelemetryStore store;
    ConsumingListener listener(wantsLines);
    vantorel::core::KissReader reader(store, listener);
    for (auto _ : state) {
        store.resetCounts();
        reader.readKissBytes(asBytes(log.bytes));
        benchmark::DoNotOptimize(listener.sum());
    }
    if (store.count(vantorel::core::ChannelGroup::Eps) != log.dataFrames) {
        state.SkipWithError("not every EPS packet was stored");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.bytes.size()));
    state.SetItemsProcessed(state.iterations() * log.frames);
}

void BM_DecodeWithHexDump(benchmark::State& state) {
    runReader(state, true);
}

void BM_DecodeToStore(benchmark::State& state) {
    runReader(state, false);
}

// A live session's store: a ring of the newest records, turning many times
// over, so every packet overwrites a record written a table ago.
void BM_DecodeToRing(benchmark::State& state) {
    static const BenchmarkLog log = makeBenchmarkLog(100000);
    vantorel::core::TelemetryStore store;
    store.setRetention(vantorel::core::TelemetryStore::Retention::KeepNewest);
    ConsumingListener listener(state.range(0) != 0);
    vantorel::core::KissReader reader(store, listener);
    for (auto _ : state) {
        store.resetCounts();
        reader.readKissBytes(asBytes(log.bytes));
        benchmark::DoNotOptimize(listener.sum());
    }
    if (!store.rolledOver(vantorel::core::ChannelGroup::Eps)) {
        state.SkipWithError("the table did not turn over");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.bytes.size()));
    state.SetItemsProcessed(state.iterations() * log.frames);
}

// What one would write first: unescape byte by byte, then format the frame.
std::size_t straightforwardHexDump(const std::string& log) {
    std::size_t sum = 0;
    std::string timestamp;
    std::string frame;
    bool inFrame = false;
    bool escape = false;
    for (const char c : log) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0xC0) {
            if (inFrame && !frame.empty()) {
                if (frame[0] == 9) {
                    timestamp = frame.substr(1, frame.find(';') - 1);
                } else {
                    std::string line = timestamp + " | " + std::to_string(frame.size() + 1) + " | ";
                    for (std::size_t i = 17; i < frame.size() && i < 255; ++i) {
                        char hex[4];
                        std::snprintf(hex, sizeof hex, "%02X ",
                                      static_cast<unsigned char>(frame[i]));
                        line += hex;
                    }
                    sum += line.size() + static_cast<unsigned char>(line[line.size() / 2]);
                }
            }
            frame.clear();
            inFrame = true;
            escape = false;
        } else if (!inFrame) {
            continue;
        } else if (escape) {
            frame += static_cast<char>(byte == 0xDC ? 0xC0 : byte == 0xDD ? 0xDB : byte);
            escape = false;
        } else if (byte == 0xDB) {
            escape = true;
        } else {
            frame += c;
        }
    }
    return sum;
}

void BM_StraightforwardDumper(benchmark::State& state) {
    const BenchmarkLog& log = benchmarkLog();
    for (auto _ : state) {
        benchmark::DoNotOptimize(straightforwardHexDump(log.bytes));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.bytes.size()));
    state.SetItemsProcessed(state.iterations() * log.frames);
}

} // namespace

BENCHMARK(BM_DecodeWithHexDump);
BENCHMARK(BM_DecodeToStore);
BENCHMARK(BM_DecodeToRing)->Arg(0)->Arg(1);
BENCHMARK(BM_StraightforwardDumper);

BENCHMARK_MAIN();
