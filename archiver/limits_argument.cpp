// SPDX-License-Identifier: GPL-3.0-or-later
#include "limits_argument.h"

#include "core/limits_file.h"
#include "messages.h"

namespace vantorel::archiver {

// A read failure ends here, whatever missing says. An empty path after a successful load is taken
// as no limits file. Lines of the file that are wrong are reported one by one, and the limits from
// the other lines are still returned.
std::optional<core::ChannelLimits> loadLimits(const ArchiverOptions& options,
                                              MissingLimits missing) {
    core::LimitsReading reading;
    std::string path;
    std::string error;
    if (!core::loadOperatorLimits(options.limits, reading, path, error)) {
        writeError("cannot read the limits " + quotedName(path) + ": " + error);
        return std::nullopt;
    }
    if (path.empty() && missing == MissingLimits::Refused) {
        const auto standard = core::defaultLimitsPath();
        writeError(standard ? "no limits to check: " + quotedName(*standard) +
                                  " does not exist (or give --limits FILE)"
                            : std::string("no limits to check: give --limits FILE"));
        return std::nullopt;
    }
    for (const core::LimitsProblem& problem : reading.problems) {
        writeError(core::limitsProblemText(path, problem));
    }
    return reading.limits;
}

} // namespace vantorel::archiver
