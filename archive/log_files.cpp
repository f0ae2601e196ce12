// SPDX-License-Identifier: GPL-3.0-or-later
#include "log_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vantorel::archive {

namespace fs = std::filesystem;

// Only the ASCII capitals A to Z are lowered, so ".KSS" and ".Kss" both match. extension() takes
// what follows the last dot, so "a.kss.bak" gives ".bak" and is refused, and a name with no dot
// gives an empty extension and false.
bool isKissLogName(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return extension == ".kss";
}

std::vector<std::string> findKissLogs(const std::vector<std::string>& names,
                                      std::vector<LogSearchProblem>& problems) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
        std::error_code error;
        const fs::file_status status = fs::status(name, error);
        // A name whose status cannot be read is reported as Unreadable and adds no file.
        if (error) {
            problems.push_back({name, LogSearchProblem::Kind::Unreadable, error.message()});
            continue;
        }
        // Anything that is not a folder is kept as named, whatever its extension.
        if (!fs::is_directory(status)) {
            files.push_back(name);
            continue;
        }
        std::vector<std::string> found;
        fs::recursive_directory_iterator entries(
            name, fs::directory_options::follow_directory_symlink, error);
        // The loop ends at the first error from the constructor or from increment(). The files
        // found before that error are still added below, and the folder is also reported as
        // Unreadable.
        for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
            std::error_code typeError;
            // An entry whose type cannot be read is passed over, and its typeError is not
            // reported.
            if (entries->is_regular_file(typeError) && isKissLogName(entries->path().string())) {
                found.push_back(entries->path().string());
            }
        }
        if (error) {
            problems.push_back({name, LogSearchProblem::Kind::Unreadable, error.message()});
        } else if (found.empty()) {
            problems.push_back({name, LogSearchProblem::Kind::NoLogs, {}});
        }
        // Only each folder's own finds are sorted, so names and folders keep the order in which
        // they were given.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

} // namespace vantorel::archive
