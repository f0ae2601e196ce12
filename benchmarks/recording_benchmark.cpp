// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of recording a burst of frames as a live session receives them: one
// write per frame (station timestamps included), a sync at most once a second.
//
//   BM_RecordBurst  10,000 EPS frames into a fresh recording, closed and synced
#include "export/kiss_recording.h"
#include "tools/kiss_log_builder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int Frames = 10000;

std::vector<std::uint8_t> epsFrame() {
    vantorel::tools::EpsFields fields;
    for (std::size_t i = 0; i < fields.words.size(); ++i) {
        fields.words[i] = static_cast<std::uint16_t>(0xC0DB + i * 977);
    }
    const std::string frame = std::string(1, '\0') + vantorel::tools::ax25Header() +
                              vantorel::tools::epsInformationField(fields);
    return {frame.begin(), frame.end()};
}

void BM_RecordBurst(benchmark::State& state) {
    const std::vector<std::uint8_t> frame = epsFrame();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "vantorel-recording-benchmark.kss";
    std::filesystem::remove(path);
    for (auto _ : state) {
        vantorel::exports::KissRecording recording;
        if (!recording.open(path.string())) {
            state.SkipWithError(recording.errorString().c_str());
            break;
        }
        for (int i = 0; i < Frames; ++i) {
            recording.record(frame);
        }
        recording.close();
        state.PauseTiming();
        std::filesystem::remove(path);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Frames);
}
BENCHMARK(BM_RecordBurst)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
