// SPDX-License-Identifier: GPL-3.0-or-later
#include "requested_output.h"

#include "messages.h"

namespace vantorel::decoder {

RequestedOutput::RequestedOutput(const std::optional<std::string>& path,
                                 OutputStream& standardOutput) {
    if (!path) {
        return;
    }
    if (*path == "-") {
        m_stream = &standardOutput;
        return;
    }
    m_file = std::make_unique<OutputStream>(*path);
    if (m_file->open()) {
        m_stream = m_file.get();
    } else {
        m_failed = true;
        writeError("cannot write " + quoted(*path) + ": " + m_file->errorString());
    }
}

bool RequestedOutput::finish() {
    if (!m_file || m_failed) {
        return !m_failed;
    }
    if (!m_file->finish()) {
        writeError("cannot write " + quoted(m_file->name()) + ": " + m_file->errorString());
        m_failed = true;
    }
    return !m_failed;
}

} // namespace vantorel::decoder
