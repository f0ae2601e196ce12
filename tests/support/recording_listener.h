// A ReaderListener for tests: records every call in order, so a test can check
// what the reader and decoder reported and in which sequence. It can also play
// a listener that discards the hex dump or asks to stop after some yields.
#pragma once

#include "core/reader_listener.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantorel::testsupport {

class RecordingListener final : public core::ReaderListener {
public:
    enum class Call {
        ShowTimestamp,
        AddHexDumpLine,
        ShowCounts,
        YieldToEvents,
        FileFinished,
        ShowMessage
    };

    struct Event {
        Call call;
        std::string text;
    };

    void ShowTimestamp(std::string_view timestamp) override {
        record(Call::ShowTimestamp, timestamp);
        timestamps.emplace_back(timestamp);
    }
    void AddHexDumpLine(std::string_view line) override {
        record(Call::AddHexDumpLine, line);
        hexLines.emplace_back(line);
    }
    void ShowCounts(std::string_view countsText) override {
        record(Call::ShowCounts, countsText);
        counts.emplace_back(countsText);
    }
    void YieldToEvents() override {
        record(Call::YieldToEvents, {});
        ++yields;
    }
    void FileFinished() override {
        record(Call::FileFinished, {});
        ++filesFinished;
    }
    void ShowMessage(std::string_view text) override {
        record(Call::ShowMessage, text);
        messages.emplace_back(text);
    }
    bool StopRequested() const override {
        return stopAfterYields >= 0 && yields >= stopAfterYields;
    }
    bool WantsHexDumpLines() const override { return wantsHexDumpLines; }

    // The calls of one kind, in order.
    int callCount(Call call) const {
        int n = 0;
        for (const auto& event : events) {
            n += event.call == call ? 1 : 0;
        }
        return n;
    }

    // Settings, before a reading starts.
    bool wantsHexDumpLines = true;
    // StopRequested answers true once this many yields happened; -1 never.
    int stopAfterYields = -1;

    // What was reported.
    std::vector<Event> events;
    std::vector<std::string> timestamps;
    std::vector<std::string> hexLines;
    std::vector<std::string> counts;
    std::vector<std::string> messages;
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
