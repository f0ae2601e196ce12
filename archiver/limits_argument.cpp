// SPDX-License-Identifier: GPL-3.0-or-later
#include "limits_argument.h"

#include "core/limits_file.h"
#include "messages.h"

#include <sys/stat.h>

namespace vantorel::archiver {

std::optional<core::ChannelLimits> loadLimits(const ArchiverOptions& options,
                                              MissingLimits missing) {
    std::optional<std::string> path = options.limits;
    if (!path) {
        path = core::defaultLimitsPath();
        struct stat status {};
        if (!path || ::stat(path->c_str(), &status) != 0) {
            if (missing == MissingLimits::Allowed) {
                return core::ChannelLimits{};
            }
            writeError(path ? "no limits to check: " + quotedName(*path) +
                                  " does not exist (or give --limits FILE)"
                            : std::string("no limits to check: give --limits FILE"));
            return std::nullopt;
        }
    }
    core::LimitsReading reading;
    std::string error;
    if (!core::readLimitsFile(*path, reading, error)) {
        writeError("cannot read the limits " + quotedName(*path) + ": " + error);
        return std::nullopt;
    }
    for (const core::LimitsProblem& problem : reading.problems) {
        writeError(core::limitsProblemText(*path, problem));
    }
    return reading.limits;
}

} // namespace vantorel::archiver
