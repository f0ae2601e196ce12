// SPDX-License-Identifier: GPL-3.0-or-later
#include "sids_start.h"

#include "station_settings.h"

namespace vantorel::live {

// Server URLs are taken only when sending is switched on; the other fields are always copied, for
// settleSids to check.
SidsRequest SidsRequest::fromSettings() {
    const SidsSettings sids = SidsSettings::load();
    const StationSettings station = StationSettings::load();
    SidsRequest request;
    if (sids.sending) {
        request.serverUrls = sids.serverUrls;
    }
    request.noradId = sids.noradId;
    request.callsign = station.callsign;
    request.position = station.effectivePosition();
    return request;
}

SidsStart settleSids(const SidsRequest& request) {
    SidsStart start;
    // Blank entries are skipped; the first invalid URL discards all servers and returns with only
    // urlError set.
    for (const QString& text : request.serverUrls) {
        if (text.trimmed().isEmpty()) {
            continue;
        }
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        if (QString error; !SidsSender::isServerUrl(url, error)) {
            start.urlError = error;
            start.servers.clear();
            return start;
        }
        start.servers.append(url);
    }
    // When start.sends() is false, the NORAD ID, callsign and position are not checked.
    if (!start.sends()) {
        return start;
    }
    // A missing, zero or negative NORAD ID is reported; the callsign is only checked, not put into
    // the station.
    if (request.noradId && *request.noradId > 0) {
        start.station.noradId = *request.noradId;
    } else {
        start.missing.push_back(SidsNeed::NoradId);
    }
    if (request.callsign.trimmed().isEmpty()) {
        start.missing.push_back(SidsNeed::Callsign);
    }
    if (request.position) {
        start.station.position = *request.position;
    } else {
        start.missing.push_back(SidsNeed::Position);
    }
    start.station.version = VANTOREL_VERSION;
    return start;
}

QString sidsNeedText(SidsNeed need) {
    switch (need) {
    case SidsNeed::NoradId:
        return QStringLiteral("the spacecraft's NORAD ID");
    case SidsNeed::Callsign:
        return QStringLiteral("the station's callsign");
    case SidsNeed::Position:
        return QStringLiteral("the station's position");
    }
    return {};
}

// [NoradId, Position] gives "SiDS sending needs the spacecraft's NORAD ID and the station's
// position"; three needs are joined as "A, B and C"; an empty list leaves only the prefix.
QString sidsMissingText(const std::vector<SidsNeed>& missing) {
    QString text = QStringLiteral("SiDS sending needs ");
    for (std::size_t n = 0; n < missing.size(); ++n) {
        if (n > 0) {
            text += n + 1 == missing.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
        }
        text += sidsNeedText(missing[n]);
    }
    return text;
}

} // namespace vantorel::live
