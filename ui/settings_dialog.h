// SPDX-License-Identifier: GPL-3.0-or-later
// Archive → Settings…: what the station keeps between runs, in groups of
// their own (live/station_settings.h): the station (callsign, and its
// Maidenhead locator or its latitude and longitude), and the archive (its
// location, the default SQLite file or a postgresql:// URI, with a "Test
// connection" button; whether live reception writes to it), and SiDS
// sending (on or off, the servers, the spacecraft's NORAD ID). The dialog
// saves only what reads well; a location or a server URL with a password in
// it is refused, as the settings file is plain text: a database password
// belongs in ~/.pgpass or PGPASSWORD. Sending turned on is refused while it
// lacks what a live session would refuse it for (live/sids_start.h), and
// while live reception does not write to the archive, whose outbox holds
// what waits to be sent.
#pragma once

#include "live/station_settings.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace vantorel::ui {

class SettingsDialog final : public QDialog {
    Q_OBJECT

public:
    explicit SettingsDialog(QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(SettingsDialog)
    ~SettingsDialog() override;

    // The settings as the fields give them; false with the reason shown when
    // a field does not read.
    bool readFields(live::StationSettings& station, live::ArchiveSettings& archive,
                    live::SidsSettings& sids, QString& problem) const;
    // "Test connection": opens the archive as a reading would, and says how
    // that went.
    void testConnection();
    // Saves and closes when every field reads; otherwise says which does not.
    void accept() override;

    QLabel* connectionResult() const { return m_connectionResult; }

private:
    bool readSids(const live::StationSettings& station, const live::ArchiveSettings& archive,
                  live::SidsSettings& sids, QString& problem) const;

    QLineEdit* m_callsign;
    QLineEdit* m_locator;
    QLineEdit* m_position;
    QLineEdit* m_location;
    QCheckBox* m_liveReception;
    QCheckBox* m_sending;
    QPlainTextEdit* m_serverUrls;
    QLineEdit* m_noradId;
    QLabel* m_connectionResult;
    QLabel* m_problem;
};

} // namespace vantorel::ui
