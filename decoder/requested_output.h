// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

} // namespace vantorel::decoder
