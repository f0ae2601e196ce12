// SPDX-License-Identifier: GPL-3.0-or-later
// A ReaderListener for tests: records every call in order, so a test can check
// what the reader and decoder reported and in which sequence. It can also play
// a listener that discards the hex dump or asks to stop after some yields.
#pragma once

#include "core/reader_listener.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::testsupport {

class RecordingListener final : public core::ReaderListener {
public:
    enum class Call {
        showTimestamp,
        addHexDumpLine,
        recordStored,
        yieldToEvents,
        fileFinished,
        frameReceived
    };

    struct StoredRecord {
        core::ChannelGroup group;
        int slot;
        bool operator==(const StoredRecord&) const = default;
    };

    struct Event {
        Call call;
        std::string text;
    };

    void showTimestamp(std::string_view timestamp) override {
        record(Call::showTimestamp, timestamp);
        timestamps.emplace_back(timestamp);
    }
    void addHexDumpLine(std::string_view line) override {
        record(Call::addHexDumpLine, line);
        hexLines.emplace_back(line);
    }
    void recordStored(core::ChannelGroup group, int slot) override {
        record(Call::recordStored, {});
        stored.push_back({group, slot});
    }
    void yieldToEvents() override {
        record(Call::yieldToEvents, {});
        ++yields;
    }
    void fileFinished() override {
        record(Call::fileFinished, {});
        ++filesFinished;
    }
    bool stopRequested() const override {
        return stopAfterYields >= 0 && yields >= stopAfterYields;
    }
    bool wantsHexDumpLines() const override { return hexDumpWanted; }
    void frameReceived(const vantorel::core::ReceivedFrame& frame) override {
        record(Call::frameReceived,
               std::string_view(reinterpret_cast<const char*>(frame.bytes.data()),
                                frame.bytes.size()));
        frames.emplace_back(frame.bytes.begin(), frame.bytes.end());
        framesAsReceived.emplace_back(frame.asReceived.begin(), frame.asReceived.end());
        framesTruncated.push_back(frame.truncated);
        stampBefore.clear();
        if (onFrame) {
            onFrame(frame);
        }
    }
    bool wantsFrames() const override { return framesWanted; }
    std::span<const std::uint8_t> timestampBefore() const override { return stampBefore; }

    // The calls of one kind, in order.
    int callCount(Call call) const {
        int n = 0;
        for (const auto& event : events) {
            n += event.call == call ? 1 : 0;
        }
        return n;
    }

    // Settings, before a reading starts.
    bool hexDumpWanted = true;
    // stopRequested answers true once this many yields happened; -1 never.
    int stopAfterYields = -1;
    bool framesWanted = false;
    // Called from frameReceived after the frame is kept.
    std::function<void(const vantorel::core::ReceivedFrame&)> onFrame;
    // What timestampBefore answers for the frame just received: onFrame may
    // set it, and every frame starts it empty.
    std::vector<std::uint8_t> stampBefore;

    // What was reported.
    std::vector<Event> events;
    std::vector<std::string> timestamps;
    std::vector<std::string> hexLines;
    std::vector<StoredRecord> stored;
    std::vector<std::vector<std::uint8_t>> frames;
    // Each frame's bytes as they came, where the reader had them at hand.
    std::vector<std::vector<std::uint8_t>> framesAsReceived;
    // Each frame's ReceivedFrame::truncated.
    std::vector<bool> framesTruncated;
    int yields = 0;
    int filesFinished = 0;

    // Events are kept only while this is true; long readings may turn it off.
    bool keepEvents = true;

private:
    void record(Call call, std::string_view text) {
        if (keepEvents) {
            events.push_back({call, std::string(text)});
        }
    }
};

} // namespace vantorel::testsupport
