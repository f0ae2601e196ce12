// SPDX-License-Identifier: GPL-3.0-or-later
#include "pass_table_model.h"

#include "core/number_text.h"
#include "core/utc_time.h"
#include "latin1.h"
#include "window_style.h"

#include <QBrush>
#include <QDateTime>

namespace vantorel::ui {
namespace {

// Channel numbers looked up in the channel catalogue; they pick the record summaries and the
// header captions of the two value columns.
constexpr int BatteryVoltageChannel = 6;
constexpr int RssiChannel = 22;

// Milliseconds since the epoch, shown as the core's UTC timestamp text.
QString utcText(std::int64_t ms) {
    return QString::fromStdString(
        core::utcTimestampText(core::UtcMilliseconds{std::chrono::milliseconds{ms}}));
}

QString number(double value) {
    return QString::fromStdString(core::plainDecimalText(value));
}

// The summary of the record kind whose group holds the channel, so a channel's statistics come
// only from records of its own kind.
const archive::RecordSummary& summaryOf(const archive::PassInfo& pass, int channel) {
    return pass
        .records[archive::kindIndex(archive::kindOf(core::ChannelCatalogue::groupOf(channel)))];
}

} // namespace

// Hours appear from one hour up and days from one day up. Example: 90061000 ms is 90061 s, giving
// "1d 01:01:01"; 125000 ms gives "02:05".
QString passDurationText(std::int64_t ms) {
    const std::int64_t seconds = ms / 1000;
    const auto two = [](std::int64_t value) {
        return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
    };
    QString text;
    if (seconds >= 86400) {
        text = QString::number(seconds / 86400) + u"d ";
    }
    if (seconds >= 3600) {
        text += two(seconds / 3600 % 24) + u':';
    }
    return text + two(seconds / 60 % 60) + u':' + two(seconds % 60);
}

QString passName(const archive::PassInfo& pass) {
    // firstTime is read as UTC milliseconds, so the name is the same on every machine, whatever
    // its time zone.
    return u"pass-" + QDateTime::fromMSecsSinceEpoch(pass.firstTime, Qt::UTC)
                          .toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

void PassTableModel::setPasses(PassesAnswer answer) {
    beginResetModel();
    m_answer = std::move(answer);
    endResetModel();
}

// Distance is 0 inside a pass, else the distance to its nearer end; passes farther than gapMs are
// never picked. Because of the <=, an equal distance moves the pick to the later row. Example:
// passes 100–200 and 300–400 with time 250 and gap 60 both lie 50 away, so row 1 is returned; with
// gap 40 none is.
std::optional<int> PassTableModel::rowAt(std::int64_t timeMs, std::int64_t gapMs) const {
    std::optional<int> nearest;
    std::int64_t best = gapMs;
    for (std::size_t row = 0; row < m_answer.passes.size(); ++row) {
        const archive::PassInfo& pass = m_answer.passes[row];
        const std::int64_t distance = timeMs < pass.firstTime  ? pass.firstTime - timeMs
                                      : timeMs > pass.lastTime ? timeMs - pass.lastTime
                                                               : 0;
        if (distance <= best) {
            best = distance;
            nearest = static_cast<int>(row);
        }
    }
    return nearest;
}

int PassTableModel::rowCount(const QModelIndex& parent) const {
    // The table is flat: no index has child rows.
    return parent.isValid() ? 0 : static_cast<int>(m_answer.passes.size());
}

int PassTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PassTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const archive::PassInfo& pass = m_answer.passes[static_cast<std::size_t>(index.row())];
    const archive::ViolationCount& violations =
        m_answer.violations[static_cast<std::size_t>(index.row())];
    // Red when any violation is red, else yellow; a pass with no violations keeps the view's own
    // colour.
    if (role == Qt::ForegroundRole && index.column() == Violations && violations.total() > 0) {
        return QBrush(colourFromBgr(violations.red > 0 ? LimitRedText : LimitYellowText));
    }
    // Start and station names read from the left; the numbers align right so their digits line up.
    if (role == Qt::TextAlignmentRole) {
        return index.column() == Start || index.column() == Stations
                   ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    }
    // The tooltip shows the same text as the cell, except in the Limits column, which splits the
    // count into red and yellow.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    switch (index.column()) {
    case Start:
        return utcText(pass.firstTime);
    case Duration:
        return passDurationText(pass.lastTime - pass.firstTime);
    case Stations: {
        QStringList stations;
        for (const archive::PassStation& station : pass.stations) {
            stations << (station.callsign.empty()
                             ? QStringLiteral("-")
                             : QString::fromUtf8(station.callsign.data(),
                                                 static_cast<qsizetype>(station.callsign.size())));
        }
        return stations.join(QStringLiteral(", "));
    }
    case Frames:
        return QString::number(pass.frames);
    case Eps:
    case Radio:
    case Status:
        // Eps, Radio and Status are taken as consecutive columns, in that order, mapping to
        // records 0, 1 and 2.
        return QString::number(
            pass.records[static_cast<std::size_t>(index.column() - Eps)].count());
    case BatteryVoltage: {
        const archive::RecordSummary& eps = summaryOf(pass, BatteryVoltageChannel);
        // With no records of that kind in the pass there are no statistics, so a dash is shown.
        if (eps.empty()) {
            return QStringLiteral("-");
        }
        const archive::ChannelStats stats = eps.channel(BatteryVoltageChannel);
        // The lowest and highest battery voltage of the pass, joined by an en dash.
        return QString(number(stats.min) + u"–" + number(stats.max));
    }
    case BestRssi: {
        const archive::RecordSummary& radio = summaryOf(pass, RssiChannel);
        // The best signal is the highest value the pass recorded on that channel.
        return radio.empty() ? QStringLiteral("-") : number(radio.channel(RssiChannel).max);
    }
    case Violations:
        if (role == Qt::ToolTipRole) {
            return QStringLiteral("%1 red, %2 yellow").arg(violations.red).arg(violations.yellow);
        }
        return QString::number(violations.total());
    default:
        return {};
    }
}

QVariant PassTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case Start:
        return QStringLiteral("Start (UTC)");
    case Duration:
        return QStringLiteral("Duration");
    case Stations:
        return QStringLiteral("Stations");
    case Frames:
        return QStringLiteral("Frames");
    case Eps:
        return QStringLiteral("EPS");
    case Radio:
        return QStringLiteral("Radio");
    case Status:
        return QStringLiteral("Status");
    case BatteryVoltage:
        return QString(latin1(core::ChannelCatalogue::caption(BatteryVoltageChannel)) + u" [V]");
    case BestRssi:
        return QString(u"Best " + latin1(core::ChannelCatalogue::caption(RssiChannel)) + u" [V]");
    case Violations:
        return QStringLiteral("Limits");
    default:
        return {};
    }
}

} // namespace vantorel::ui
