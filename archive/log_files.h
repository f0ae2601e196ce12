// SPDX-License-Identifier: GPL-3.0-or-later
// The KISS logs an import is given: files as named, and the .kss files in
// folders (searched through, letter case of the extension ignored), each
// folder's in the order of their paths.
#pragma once

#include <string>
#include <vector>

namespace vantorel::archive {

struct LogSearchProblem {
    enum class Kind {
        // The name could not be looked at, or a folder not searched through.
        Unreadable,
        // A folder holds no .kss file.
        NoLogs,
    };
    std::string name;
    Kind kind = Kind::Unreadable;
    // Why, for Unreadable.
    std::string reason;
};

// The files to import; problems holds every name that gave none or failed.
std::vector<std::string> findKissLogs(const std::vector<std::string>& names,
                                      std::vector<LogSearchProblem>& problems);

bool isKissLogName(const std::string& path);

} // namespace vantorel::archive
