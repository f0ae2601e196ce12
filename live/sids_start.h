// SPDX-License-Identifier: GPL-3.0-or-later
// What SiDS sending needs before a live session may start, checked by one
// rule for the window and the decoder alike: at least one server, each an
// http:// or https:// URL, the spacecraft's NORAD ID, and the station's
// callsign and position. A session that lacks any of them is refused with a
// text naming what is missing, never started quietly without sending: a
// station that believes it shares and does not is worse than one that knows.
//
// Each caller words its own hint (where to give what is missing: an option,
// the settings dialog); the rule and the names of the things missing live
// here.
#pragma once

#include "core/station_position.h"
#include "sids_sender.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <cstdint>
#include <optional>
#include <vector>

namespace vantorel::live {

// What a session was given for sending, from its options or its settings.
struct SidsRequest {
    // As typed; blank lines are left out.
    QStringList serverUrls;
    std::optional<std::int64_t> noradId;
    QString callsign;
    std::optional<core::StationPosition> position;

    // Sending as the settings file has it: its servers while sending is on
    // (none otherwise), and the station's callsign and position (the
    // locator's centre when no position is given).
    static SidsRequest fromSettings();
};

enum class SidsNeed { NoradId, Callsign, Position };

struct SidsStart {
    QList<QUrl> servers;
    SidsStation station;
    // What sending lacks, in the order told; empty when it can start.
    std::vector<SidsNeed> missing;
    // Why a URL names no server, the URL shown without its password; empty
    // when every one does.
    QString urlError;

    // Whether the session sends at all: a request without servers does not.
    bool sends() const { return !servers.isEmpty(); }
    bool ok() const { return urlError.isEmpty() && missing.empty(); }
};

// Checks the URLs first (a wrong one is a mistake whatever else is given),
// then, when there is a server, what sending needs besides.
SidsStart settleSids(const SidsRequest& request);

// "the spacecraft's NORAD ID", "the station's callsign", "the station's position".
QString sidsNeedText(SidsNeed need);
// "SiDS sending needs the spacecraft's NORAD ID and the station's position".
QString sidsMissingText(const std::vector<SidsNeed>& missing);

} // namespace vantorel::live
