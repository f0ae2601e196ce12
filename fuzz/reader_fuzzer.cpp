// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any byte string read as a KISS log through the reader,
// the decoder and the hex dump.
//
// Besides the sanitizers' checks, every hex-dump line is compared with the one
// a plain byte-at-a-time unframer gives, so the reader's block scanning can
// never drift from the framing rules, and the decoder must show the counts
// once per data frame. The reading report must stay within what the bytes
// allow. Fed in two pieces to a listener that keeps frames, as a live
// recording does, the frames written back the recording's way must read back
// as the same frames.
#include "core/kiss_encoder.h"
#include "core/kiss_reader.h"
#include "core/reader_listener.h"
#include "core/telemetry_store.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A plain record of what it saw, checked after the reading: public fields.
struct CheckingListener final : vantorel::core::ReaderListener {
    void showTimestamp(std::string_view timestamp) override { touch(timestamp); }
    void addHexDumpLine(std::string_view line) override {
        touch(line);
        lines.emplace_back(line);
    }
    // Slots of one table are reported in order, each one past the last.
    void recordStored(vantorel::core::ChannelGroup group, int slot) override {
        int& last = lastSlots[static_cast<std::size_t>(group)];
        slotsInOrder = slotsInOrder && slot == last + 1;
        last = slot;
    }
    void yieldToEvents() override {}
    void fileFinished() override { ++filesFinished; }

    std::vector<std::string> lines;
    std::array<int, vantorel::core::GroupCount> lastSlots{};
    bool slotsInOrder = true;
    int filesFinished = 0;
    unsigned checksum = 0;

    // Reads every byte, so the sanitizers see any out-of-bounds view.
    void touch(std::string_view text) {
        for (const char c : text) {
            checksum += static_cast<unsigned char>(c);
        }
    }
};

// Keeps every frame and writes it to a log as a live recording does: the bytes
// as they came when the reader has them, else the frame escaped anew.
struct FrameKeepingListener final : vantorel::core::ReaderListener {
    void showTimestamp(std::string_view) override {}
    void addHexDumpLine(std::string_view) override {}
    void recordStored(vantorel::core::ChannelGroup, int) override {}
    void yieldToEvents() override {}
    void fileFinished() override {}
    bool wantsHexDumpLines() const override { return false; }
    bool wantsFrames() const override { return true; }
    void frameReceived(const vantorel::core::ReceivedFrame& frame) override {
        frames.emplace_back(frame.bytes.begin(), frame.bytes.end());
        log += '\xC0';
        if (!frame.asReceived.empty()) {
            log.append(reinterpret_cast<const char*>(frame.asReceived.data()),
                       frame.asReceived.size());
        } else {
            if (frame.bytes.empty()) {
                log += '\xDB';
            }
            vantorel::core::appendKissEscaped(
                log, std::string_view(reinterpret_cast<const char*>(frame.bytes.data()),
                                      frame.bytes.size()));
        }
        log += '\xC0';
    }

    std::vector<std::vector<std::uint8_t>> frames;
    std::string log;
};

// An 8-byte timestamp as gr-satellites writes it (big-endian milliseconds since
// 1970) in the years 2000..2099, through the C library's calendar.
std::string grSatellitesTime(const std::string& text) {
    if (text.size() != 8) {
        return {};
    }
    std::uint64_t milliseconds = 0;
    for (const char c : text) {
        milliseconds = milliseconds << 8 | static_cast<unsigned char>(c);
    }
    const auto seconds = static_cast<std::time_t>(milliseconds / 1000);
    std::tm utc{};
    if (milliseconds >= 5000000000000 || gmtime_r(&seconds, &utc) == nullptr || utc.tm_year < 100 ||
        utc.tm_year > 199) {
        return {};
    }
    char out[32];
    return std::string(out, std::strftime(out, sizeof out, "%Y-%m-%d %H:%M:%S UTC", &utc));
}

// The framing rules, one byte at a time, as directly as they can be written.
std::vector<std::string> referenceLines(std::span<const std::uint8_t> log) {
    std::vector<std::string> lines;
    std::array<std::uint8_t, 256> frame{};
    std::int64_t positions = 0;
    // Any byte between two FENDs makes a frame, even a FESC that takes no position.
    bool frameHasBytes = false;
    bool inFrame = false;
    bool escape = false;
    std::string timestamp;

    const auto finish = [&] {
        const std::int64_t frameCount = positions + 1;
        const std::int64_t last = frameCount - 1 < 255 ? frameCount - 1 : 255;
        // A frame of no positions (a lone FESC) has no command byte.
        if (frameCount > 1 && frame[1] == 9) {
            std::string text;
            for (std::int64_t i = 2; i <= last; ++i) {
                text += static_cast<char>(frame[static_cast<std::size_t>(i)]);
            }
            timestamp = text.find("UTC") == std::string::npos ? grSatellitesTime(text)
                                                              : text.substr(0, text.find(';'));
            // Its control characters show as "?", so a line stays one line.
            for (char& c : timestamp) {
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    c = '?';
                }
            }
            return;
        }
        static constexpr char Digits[] = "0123456789ABCDEF";
        std::string line = timestamp + " | " + std::to_string(frameCount) + " | ";
        for (std::int64_t i = 18; i <= last; ++i) {
            const auto byte = frame[static_cast<std::size_t>(i)];
            line += Digits[byte >> 4];
            line += Digits[byte & 0xF];
            line += ' ';
        }
        lines.push_back(line);
    };
    const auto store = [&](std::uint8_t byte) {
        ++positions;
        if (positions <= 255) {
            frame[static_cast<std::size_t>(positions)] = byte;
        }
    };

    for (const std::uint8_t byte : log) {
        if (!inFrame) {
            inFrame = byte == 0xC0;
        } else if (byte == 0xC0) {
            if (frameHasBytes) {
                finish();
            }
            positions = 0;
            frameHasBytes = false;
            escape = false;
        } else {
            frameHasBytes = true;
            if (escape) {
                escape = false;
                store(byte == 0xDC ? 0xC0 : byte == 0xDD ? 0xDB : byte);
            } else if (byte == 0xDB) {
                escape = true;
            } else {
                store(byte);
            }
        }
    }
    if (inFrame && frameHasBytes) {
        finish();
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The store is large; one for the whole run, its counts reset per input.
    static vantorel::core::TelemetryStore store;
    store.resetCounts();
    CheckingListener listener;
    vantorel::core::KissReader reader(store, listener);
    const std::span<const std::uint8_t> log(data, size);
    reader.readKissBytes(log);

    using vantorel::core::ChannelGroup;
    const bool everyRecordReported =
        listener.lastSlots == std::array{store.count(ChannelGroup::Eps),
                                         store.count(ChannelGroup::Radio),
                                         store.count(ChannelGroup::Status)};
    if (listener.filesFinished != 1 || !listener.slotsInOrder || !everyRecordReported ||
        listener.lines != referenceLines(log)) {
        std::abort();
    }

    // The reading report stays within what the bytes allow.
    const vantorel::core::ReadingReport& report = reader.report();
    const auto fends = static_cast<std::int64_t>(std::count(log.begin(), log.end(), 0xC0));
    const auto fescs = static_cast<std::int64_t>(std::count(log.begin(), log.end(), 0xDB));
    const auto dataFrames = static_cast<std::int64_t>(listener.lines.size());
    const bool endsInFrame = size > 0 && data[size - 1] != 0xC0;
    if (report.bytes != static_cast<std::int64_t>(size) ||
        report.bytesOutsideFrames > report.bytes || report.frames > fends ||
        report.badEscapes > fescs || report.framesCutOff > (endsInFrame ? 1 : 0) ||
        report.emptyFrames + report.unknownPacketTypes > dataFrames ||
        report.framesTooLong > report.frames || report.droppedAtCapacity != 0) {
        std::abort();
    }

    // Split where the first byte says, so escapes and frames straddle pieces.
    const std::size_t split = size == 0 ? 0 : data[0] % size;
    store.resetCounts();
    FrameKeepingListener received;
    vantorel::core::KissReader live(store, received);
    live.beginStream();
    live.feed(log.first(split));
    live.feed(log.subspan(split));
    live.endStream();
    store.resetCounts();
    FrameKeepingListener readBack;
    vantorel::core::KissReader recording(store, readBack);
    recording.readKissBytes(
        std::span(reinterpret_cast<const std::uint8_t*>(received.log.data()), received.log.size()));
    if (readBack.frames != received.frames) {
        std::abort();
    }
    return 0;
}
