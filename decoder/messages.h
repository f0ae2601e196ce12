// SPDX-License-Identifier: GPL-3.0-or-later
// What the headless decoder tells on standard error, in the same words whether
// it reads files or receives live.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace vantorel::core {
class TelemetryStore;
}

namespace vantorel::decoder {

class QueuedWriter;

inline constexpr std::string_view ProgramName = "vantorel-decode";

// "vantorel-decode: message" as one line.
void writeError(std::string_view message);
void writeText(std::FILE* stream, std::string_view text);
// From now on, what goes to standard error is queued on writer, so that a
// stalled reader of standard error never stops a live session; null writes it
// directly again. writer must outlive its use.
void queueStandardError(QueuedWriter* writer);
// 'path', as file names appear in the messages.
std::string quoted(std::string_view path);
// The record counts, and the packets dropped at capacity when there were any.
std::string countsSummary(const core::TelemetryStore& store);

} // namespace vantorel::decoder
