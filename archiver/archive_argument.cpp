// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_argument.h"

#include "messages.h"

#include <cstdlib>

namespace vantorel::archiver {

// --archive comes first, then the environment variable, then the default location. A location from
// --archive that carries a password is refused with error set.
std::optional<archive::ArchiveLocation> archiveLocation(const ArchiverOptions& options,
                                                        std::string& error) {
    using archive::ArchiveLocation;
    if (options.archive) {
        const auto location = ArchiveLocation::fromText(*options.archive);
        if (location && location->hasPassword()) {
            error = ArchiveLocation::passwordOnCommandLine(*location);
            return std::nullopt;
        }
        return location;
    }
    // An empty variable counts as unset.
    if (const char* variable = std::getenv("VANTOREL_ARCHIVE");
        variable != nullptr && variable[0] != '\0') {
        return ArchiveLocation::fromText(variable);
    }
    // nullopt means no home directory could be found, and error says so.
    const auto location = ArchiveLocation::defaultLocation();
    if (!location) {
        error = "no archive given, and neither XDG_DATA_HOME nor HOME tells where the default "
                "one is";
    }
    return location;
}

// The caller gets only nullptr. The reason, with the quoted display text, goes to standard error.
std::unique_ptr<archive::Archive> openArchive(const archive::ArchiveLocation& location,
                                              archive::Archive::Access access) {
    std::string error;
    auto opened = archive::Archive::open(location, access, error);
    if (!opened) {
        writeError("cannot open the archive " + quotedName(location.displayText()) + ": " + error);
    }
    return opened;
}

} // namespace vantorel::archiver
