// SPDX-License-Identifier: GPL-3.0-or-later
#include "requested_output.h"

#include "export/csv_writer.h"
#include "messages.h"

namespace vantorel::decoder {

// Without a path the stream stays null, so nothing is written here; "-" borrows standard output
// without owning it, and finishOutputs finishes that once at the end.
RequestedOutput::RequestedOutput(const std::optional<std::string>& path,
                                 OutputStream& standardOutput) {
    if (!path) {
        return;
    }
    if (*path == "-") {
        m_stream = &standardOutput;
        return;
    }
    // Any other path is opened now; on failure the reason is printed once and m_failed stays set,
    // so finish() later returns false without touching the file.
    m_file = std::make_unique<OutputStream>(*path);
    if (m_file->open()) {
        m_stream = m_file.get();
    } else {
        m_failed = true;
        writeError("cannot write " + quoted(*path) + ": " + m_file->errorString());
    }
}

bool RequestedOutput::finish() {
    // Only an owned file that opened is finished here; standard output and a failed file just
    // report their state.
    if (!m_file || m_failed) {
        return !m_failed;
    }
    if (!m_file->finish()) {
        writeError("cannot write " + quoted(m_file->name()) + ": " + m_file->errorString());
        m_failed = true;
    }
    return !m_failed;
}

bool finishOutputs(const core::TelemetryStore& store, RequestedOutput& csv, RequestedOutput& json,
                   OutputStream& standardOutput) {
    if (csv.stream() != nullptr) {
        csv.stream()->write(exports::csvText(store, '.'));
    }
    // json.finish() runs first in the expression, so the JSON file is finished even when the CSV
    // failed; each failure has printed its own reason.
    bool allWell = csv.finish();
    allWell = json.finish() && allWell;
    if (!standardOutput.finish()) {
        writeError("cannot write standard output: " + standardOutput.errorString());
        allWell = false;
    }
    return allWell;
}

} // namespace vantorel::decoder
