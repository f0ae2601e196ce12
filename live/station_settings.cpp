// SPDX-License-Identifier: GPL-3.0-or-later
#include "station_settings.h"

#include <cmath>

namespace vantorel::live {

namespace {

std::optional<double> numberSetting(const QSettings& settings, const QString& key) {
    bool ok = false;
    const double value = settings.value(key).toDouble(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

// Each call opens its own QSettings on the INI file, so every load and save reads or writes
// through a fresh object.
QSettings userSettings() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vantorel"),
                     QStringLiteral("vantorel"));
}

// A saved position wins even where the locator says otherwise; without one, the result is whatever
// positionOfLocator makes of the locator, which may be nothing.
std::optional<core::StationPosition> StationSettings::effectivePosition() const {
    if (position) {
        return position;
    }
    return core::positionOfLocator(locator.toStdString());
}

StationSettings StationSettings::load() {
    const QSettings settings = userSettings();
    StationSettings loaded;
    // Trimmed, so a value of only spaces reads as no callsign at all.
    loaded.callsign = settings.value(QStringLiteral("station/callsign")).toString().trimmed();
    loaded.locator = settings.value(QStringLiteral("station/locator")).toString().trimmed();
    const auto latitude = numberSetting(settings, QStringLiteral("station/latitude"));
    const auto longitude = numberSetting(settings, QStringLiteral("station/longitude"));
    // Both coordinates must read as numbers and lie in range, or the position is dropped whole and
    // the locator stands in. A latitude of 91, or a longitude without a latitude, gives no
    // position. A NaN fails the comparison and is dropped too.
    if (latitude && longitude && std::fabs(*latitude) <= 90.0 && std::fabs(*longitude) <= 180.0) {
        loaded.position = core::StationPosition{*latitude, *longitude};
    }
    return loaded;
}

void StationSettings::save() const {
    QSettings settings = userSettings();
    settings.setValue(QStringLiteral("station/callsign"), callsign);
    settings.setValue(QStringLiteral("station/locator"), locator);
    // With no position, the keys are removed rather than left, so the next load does not find old
    // coordinates and prefer them to the locator.
    if (position) {
        settings.setValue(QStringLiteral("station/latitude"), position->latitude);
        settings.setValue(QStringLiteral("station/longitude"), position->longitude);
    } else {
        settings.remove(QStringLiteral("station/latitude"));
        settings.remove(QStringLiteral("station/longitude"));
    }
}

ArchiveSettings ArchiveSettings::load() {
    const QSettings settings = userSettings();
    ArchiveSettings loaded;
    loaded.location = settings.value(QStringLiteral("archive/location")).toString();
    // The default is the field's own initial value, true, so an archive setting that was never
    // saved keeps live reception on.
    loaded.liveReception =
        settings.value(QStringLiteral("archive/liveReception"), loaded.liveReception).toBool();
    return loaded;
}

void ArchiveSettings::save() const {
    QSettings settings = userSettings();
    settings.setValue(QStringLiteral("archive/location"), location);
    settings.setValue(QStringLiteral("archive/liveReception"), liveReception);
}

SidsSettings SidsSettings::load() {
    const QSettings settings = userSettings();
    SidsSettings loaded;
    loaded.sending = settings.value(QStringLiteral("sids/sending"), false).toBool();
    loaded.serverUrls = settings.value(QStringLiteral("sids/serverUrls")).toStringList();
    // Drops entries that are exactly empty; entries of spaces stay.
    loaded.serverUrls.removeAll(QString());
    bool ok = false;
    const int norad = settings.value(QStringLiteral("sids/noradId")).toInt(&ok);
    // Zero, a negative number or text that is no integer leaves the NORAD ID unset, the same as a
    // key never saved.
    if (ok && norad > 0) {
        loaded.noradId = norad;
    }
    return loaded;
}

void SidsSettings::save() const {
    QSettings settings = userSettings();
    settings.setValue(QStringLiteral("sids/sending"), sending);
    settings.setValue(QStringLiteral("sids/serverUrls"), serverUrls);
    // As with the position: an unset ID removes the key, so a load afterwards finds nothing rather
    // than an old number.
    if (noradId) {
        settings.setValue(QStringLiteral("sids/noradId"), *noradId);
    } else {
        settings.remove(QStringLiteral("sids/noradId"));
    }
}

} // namespace vantorel::live
