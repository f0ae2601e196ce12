// SPDX-License-Identifier: GPL-3.0-or-later
// The Archive window's passes, one row each, newest first: start (UTC),
// duration, stations, frames, EPS/Radio/Status records, the battery
// voltage's min–max, the best RSSI and the values outside the limits, whose
// cell is coloured when there are any (red when one crossed a red limit).
#pragma once

#include "archive_queries.h"

#include <QAbstractTableModel>

#include <optional>

namespace vantorel::ui {

class PassTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        Start,
        Duration,
        Stations,
        Frames,
        Eps,
        Radio,
        Status,
        BatteryVoltage,
        BestRssi,
        Violations,
        ColumnCount
    };

    explicit PassTableModel(QObject* parent = nullptr)
        : QAbstractTableModel(parent) {}

    // Rows that show the same pass as before keep their place in views.
    void setPasses(PassesAnswer answer);
    const archive::PassInfo& pass(int row) const { return m_answer.passes.at(std::size_t(row)); }
    const archive::ViolationCount& violations(int row) const {
        return m_answer.violations.at(std::size_t(row));
    }
    // The row of the pass holding timeMs, or nearest within gapMs; nothing when none.
    std::optional<int> rowAt(std::int64_t timeMs, std::int64_t gapMs) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    PassesAnswer m_answer;
};

// "12:08", "1:02:03", "2d 01:02:03".
QString passDurationText(std::int64_t ms);
// "pass-20261121-101242": what a pass opened in the main window is called.
QString passName(const archive::PassInfo& pass);

} // namespace vantorel::ui
