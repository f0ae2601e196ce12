// SPDX-License-Identifier: GPL-3.0-or-later
// Reads the benchmark log a few times through the reader, decoder and hex
// dump, so that callgrind can count the instructions spent per frame. Only
// readFrames is meant to be measured (callgrind --toggle-collect=readFrames*).
//
//   callgrind_frames [data frames per reading] [readings] [store]
//
// With "store" the listener declines the hex dump, as BM_DecodeToStore does.
#include "benchmark_log.h"
#include "core/kiss_reader.h"
#include "core/reader_listener.h"
#include "core/telemetry_store.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>

namespace {

// A plain record of what it saw, read by the driver: public fields, no m_.
struct ConsumingListener final : vantorel::core::ReaderListener {
    void showTimestamp(std::string_view timestamp) override { sum += timestamp.size(); }
    void addHexDumpLine(std::string_view line) override {
        sum += line.size() + static_cast<unsigned char>(line[line.size() / 2]);
    }
    void recordStored(vantorel::core::ChannelGroup group, int slot) override {
        sum += static_cast<std::size_t>(group) + static_cast<std::size_t>(slot);
    }
    void yieldToEvents() override {}
    void fileFinished() override {}
    bool wantsHexDumpLines() const override { return wantsLines; }

    std::size_t sum = 0;
    bool wantsLines = true;
};

} // namespace

// Not inlined and with C linkage, so callgrind can find it by name.
extern "C" __attribute__((noinline)) void readFrames(vantorel::core::KissReader& reader,
                                                     vantorel::core::TelemetryStore& store,
                                                     std::span<const std::uint8_t> bytes) {
    store.resetCounts();
    reader.readKissBytes(bytes);
}

int main(int argc, char** argv) {
    const int dataFrames = argc > 1 ? std::atoi(argv[1]) : 9500;
    const int readings = argc > 2 ? std::atoi(argv[2]) : 3;
    if (dataFrames < 1 || dataFrames > vantorel::core::TelemetryStore::Capacity || readings < 1) {
        std::fprintf(stderr, "usage: callgrind_frames [data frames 1..10000] [readings] [store]\n");
        return 2;
    }
    const auto log = vantorel::benchmarks::makeBenchmarkLog(dataFrames);
    vantorel::core::TelemetryStore store;
    ConsumingListener listener;
    listener.wantsLines = !(argc > 3 && std::string_view(argv[3]) == "store");
    vantorel::core::KissReader reader(store, listener);
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(log.bytes.data()), log.bytes.size());
    for (int i = 0; i < readings; ++i) {
        readFrames(reader, store, bytes);
    }
    std::printf("frames %d data_frames %d readings %d bytes %zu checksum %zu\n", log.frames,
                log.dataFrames, readings, log.bytes.size(), listener.sum);
    return 0;
}
