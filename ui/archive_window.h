// SPDX-License-Identifier: GPL-3.0-or-later
// The Archive window (Archive → Open Archive…): the passes of the archive on
// the left, newest first, filtered by time range and station; the trend of up
// to four channels on the right, over a preset range (last pass, 24 h, 7
// days, 30 days, 1 year, all) or the from–to the user picks. Zooming and
// panning the trend asks the archive for finer or other buckets; selecting
// passes shades their span; double-clicking one opens its frames in the main
// window as if its log had been read. Size, splitter and choices are kept
// in the user's settings file.
//
// While the main window receives into the archive, archiveChanged() reads
// the passes and the trend in view again: the current pass grows at the top
// and the trend extends, the user's zoom left as it is.
#pragma once

#include "archive_queries.h"
#include "pass_table_model.h"

#include <QTimer>
#include <QWidget>

#include <optional>

class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QSplitter;
class QTableView;

namespace vantorel::ui {

class TrendChart;

class ArchiveWindow final : public QWidget {
    Q_OBJECT

public:
    enum class Preset { LastPass, Day, Week, Month, Year, All, Custom };

    ArchiveWindow(const archive::ArchiveLocation& location, const core::ChannelLimits& limits,
                  QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ArchiveWindow)
    ~ArchiveWindow() override;

    const archive::ArchiveLocation& location() const { return m_queries.location(); }
    void setLimits(const core::ChannelLimits& limits);
    void applyPreset(Preset preset);
    // The channels charted, 1 to 4.
    void setChannels(const std::vector<int>& channels);

    // The archive has new frames: the passes and the trend in view are read
    // again, the view kept.
    void archiveChanged();

    TrendChart& chart() const { return *m_chart; }
    QTableView* passTable() const { return m_passTable; }
    PassTableModel& passes() { return m_passes; }
    ArchiveQueries& queries() { return m_queries; }
    // The latest trend question of a slot, for tests and the status text.
    const std::optional<TrendRequest>& lastTrendRequest(int slot) const {
        return m_lastRequests.at(static_cast<std::size_t>(slot));
    }

    // A question is about to be asked or waits for its answer.
    bool isAsking() const { return m_viewTimer.isActive() || m_queries.pending() > 0; }
    // Asks for a pass's frames; passOpened follows.
    void openPass(int row);
    bool exportPng(const QString& path, QString& errorString);
    bool exportCsv(const QString& path, QString& errorString);

signals:
    // The frames of a pass as a KISS log, named "pass-20261121-101242".
    void passOpened(const QString& name, const QByteArray& log);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void askPasses();
    void askTrends();
    void viewChanged();
    void passesArrived(const PassesAnswer& answer);
    void selectionChanged();
    void timeClicked(double seconds);
    void chooseExportPng();
    void chooseExportCsv();
    void channelChoiceChanged();
    void loadChoices();
    void saveChoices() const;
    archive::TimeRange filterRange() const;

    ArchiveQueries m_queries;
    PassTableModel m_passes;
    core::ChannelLimits m_limits;
    QComboBox* m_preset;
    QDateTimeEdit* m_from;
    QDateTimeEdit* m_to;
    QLineEdit* m_station;
    std::array<QComboBox*, MaxTrendSlots> m_channelChoices{};
    QSplitter* m_splitter;
    QTableView* m_passTable;
    TrendChart* m_chart;
    QLabel* m_status;
    // The trend asks again a moment after the last wheel turn or drag step.
    QTimer m_viewTimer;
    std::array<std::optional<TrendRequest>, MaxTrendSlots> m_lastRequests;
    // A preset that needs the passes to know its range.
    std::optional<Preset> m_presetWaiting;
    bool m_settingRange = false;
};

} // namespace vantorel::ui
