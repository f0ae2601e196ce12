// SPDX-License-Identifier: GPL-3.0-or-later
// The settings a station keeps between runs, shared by the window and the
// headless decoder's live sessions: who and where the station is, the archive
// its live receptions go to, and the SiDS servers it shares its frames with.
//
// They live in the user's settings file, vantorel.ini in the user's
// configuration folder (~/.config/vantorel/vantorel.ini, beside conf.ini),
// under the groups [station], [archive] and [sids]. A value that was never
// saved or reads as nonsense gives the default below.
#pragma once

#include "core/station_position.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel::live {

// The user's settings file; every group of it is read and written through this.
QSettings userSettings();

struct StationSettings {
    // As the station signs its frames and reports ("QZ9GS"); empty when not set.
    QString callsign;
    // A Maidenhead locator ("JN49gr"); empty when not set.
    QString locator;
    // Given in decimal degrees; when not, the locator's centre stands in.
    std::optional<core::StationPosition> position;

    // The given position, else the centre of a valid locator, else nothing.
    std::optional<core::StationPosition> effectivePosition() const;

    static StationSettings load();
    void save() const;
};

struct ArchiveSettings {
    // A file or a postgresql:// URI; empty for the default file. Never holds a
    // password: that comes from libpq's own places.
    QString location;
    // Live receptions write every frame to the archive.
    bool liveReception = true;

    static ArchiveSettings load();
    void save() const;
};

struct SidsSettings {
    // Off until the user turns it on.
    bool sending = false;
    QStringList serverUrls;
    // The spacecraft's NORAD catalogue number.
    std::optional<int> noradId;

    static SidsSettings load();
    void save() const;
};

} // namespace vantorel::live
