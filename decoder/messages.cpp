// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages.h"

#include "core/channel_catalogue.h"
#include "core/telemetry_store.h"
#include "queued_writer.h"

#include <cstdint>

namespace vantorel::decoder {
namespace {

// Set by queueStandardError. While it is non-null, every writeText to stderr goes to this writer
// instead of fwrite, and so does every writeError. It starts null, so a file run writes directly.
QueuedWriter* standardErrorQueue = nullptr;

} // namespace

// The whole line is built first and handed over in one writeText call, so a queued standard error
// receives each message as a single write.
void writeError(std::string_view message) {
    std::string line(ProgramName);
    line += ": ";
    line += message;
    line += '\n';
    writeText(stderr, line);
}

// Only stderr is ever redirected. Any other stream, standard output included, always goes straight
// to fwrite, whether or not a queue is set.
void writeText(std::FILE* stream, std::string_view text) {
    if (stream == stderr && standardErrorQueue != nullptr) {
        standardErrorQueue->write(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stream);
}

void queueStandardError(QueuedWriter* writer) {
    standardErrorQueue = writer;
}

std::string quoted(std::string_view path) {
    std::string text(1, '\'');
    text += path;
    text += '\'';
    return text;
}

std::string countsSummary(const core::TelemetryStore& store) {
    std::string summary = store.countsText();
    summary += '\n';
    using core::ChannelGroup;
    const std::int64_t droppedEps = store.droppedCount(ChannelGroup::Eps);
    const std::int64_t droppedRadio = store.droppedCount(ChannelGroup::Radio);
    const std::int64_t droppedStatus = store.droppedCount(ChannelGroup::Status);
    // The dropped line appears only when at least one group dropped something. For example, EPS 3
    // and the others 0 adds "EPS: 3 | Radio: 0 | Status: 0"; with all three at 0 the summary is
    // just the counts line.
    if (droppedEps > 0 || droppedRadio > 0 || droppedStatus > 0) {
        summary += "Dropped at capacity (" + std::to_string(core::TelemetryStore::Capacity) +
                   " records per kind): EPS: " + std::to_string(droppedEps) +
                   " | Radio: " + std::to_string(droppedRadio) +
                   " | Status: " + std::to_string(droppedStatus) + '\n';
    }
    return summary;
}

} // namespace vantorel::decoder
