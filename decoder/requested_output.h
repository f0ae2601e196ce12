// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/telemetry_store.h"
#include "output_stream.h"

#include <memory>
#include <optional>
#include <string>

namespace vantorel::decoder {

// An output given on the command line: standard output, or a file opened
// before any log is read, so that an unwritable place is known at once.
class RequestedOutput final {
public:
    RequestedOutput(const std::optional<std::string>& path, OutputStream& standardOutput);

    OutputStream* stream() const { return m_stream; }
    bool failed() const { return m_failed; }

    // Makes a file final; standard output is finished once at the very end.
    bool finish();

private:
    std::unique_ptr<OutputStream> m_file;
    OutputStream* m_stream = nullptr;
    bool m_failed = false;
};

// The end of every run: writes the CSV of the store where one was asked for,
// then makes the outputs final, standard output last. False when any of them
// failed; the reason is on standard error by then.
bool finishOutputs(const core::TelemetryStore& store, RequestedOutput& csv, RequestedOutput& json,
                   OutputStream& standardOutput);

} // namespace vantorel::decoder
