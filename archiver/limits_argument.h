// SPDX-License-Identifier: GPL-3.0-or-later
// The limits a command checks against: the file --limits names, else the
// operator's limits.ini. Every line the file gets wrong is told on standard
// error ("limits.ini:3: unknown channel 'Foo'") and the others still apply.
#pragma once

#include "command_line.h"
#include "core/channel_limits.h"

#include <optional>

namespace vantorel::archiver {

enum class MissingLimits {
    // No default limits file means no limits.
    Allowed,
    // A command that exists to check limits needs some.
    Refused,
};

// The limits; nothing after telling why on standard error when the file
// named cannot be read, or when there is none and missing refuses that.
std::optional<core::ChannelLimits> loadLimits(const ArchiverOptions& options,
                                              MissingLimits missing);

} // namespace vantorel::archiver
