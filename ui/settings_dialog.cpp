// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_dialog.h"

#include "archive/archive.h"
#include "core/station_position.h"
#include "live/sids_start.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantorel::ui {
namespace {

// Gives the default archive location's display text, or an empty string when there is none. It
// serves only as the location field's placeholder, so an empty field shows what testConnection
// falls back to.
QString defaultLocationText() {
    const auto location = archive::ArchiveLocation::defaultLocation();
    return location ? QString::fromStdString(location->displayText()) : QString();
}

} // namespace

// Every widget is made a child of the dialog, so Qt deletes it with the dialog. The fields are
// filled from the saved settings only after the layout and connections are in place.
SettingsDialog::SettingsDialog(QWidget* parent)
    : QDialog(parent)
    , m_callsign(new QLineEdit(this))
    , m_locator(new QLineEdit(this))
    , m_position(new QLineEdit(this))
    , m_location(new QLineEdit(this))
    , m_liveReception(new QCheckBox(QStringLiteral("Live reception writes to the archive"), this))
    , m_sending(new QCheckBox(QStringLiteral("Send frames to SiDS servers"), this))
    , m_serverUrls(new QPlainTextEdit(this))
    , m_noradId(new QLineEdit(this))
    , m_connectionResult(new QLabel(this))
    , m_problem(new QLabel(this)) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(QStringLiteral("Settings"));
    m_callsign->setObjectName(QStringLiteral("callsignField"));
    m_locator->setObjectName(QStringLiteral("locatorField"));
    m_locator->setPlaceholderText(QStringLiteral("JN49gr"));
    m_position->setObjectName(QStringLiteral("positionField"));
    m_position->setPlaceholderText(QStringLiteral("latitude,longitude (49.73145,8.95564)"));
    m_location->setObjectName(QStringLiteral("locationField"));
    m_location->setPlaceholderText(defaultLocationText());
    m_liveReception->setObjectName(QStringLiteral("liveReceptionBox"));
    m_sending->setObjectName(QStringLiteral("sidsSendingBox"));
    m_serverUrls->setObjectName(QStringLiteral("serverUrlsField"));
    m_serverUrls->setPlaceholderText(
        QStringLiteral("https://db.satnogs.org/api/telemetry/\none URL per line"));
    m_serverUrls->setTabChangesFocus(true);
    // Room for three servers; more scroll.
    m_serverUrls->setFixedHeight(m_serverUrls->fontMetrics().lineSpacing() * 4);
    m_noradId->setObjectName(QStringLiteral("noradIdField"));
    m_noradId->setPlaceholderText(QStringLiteral("the spacecraft's catalogue number"));
    m_connectionResult->setObjectName(QStringLiteral("connectionResult"));
    m_connectionResult->setWordWrap(true);
    m_problem->setObjectName(QStringLiteral("settingsProblem"));
    m_problem->setWordWrap(true);

    auto* station = new QGroupBox(QStringLiteral("Station"), this);
    auto* stationForm = new QFormLayout(station);
    stationForm->addRow(QStringLiteral("Callsign"), m_callsign);
    stationForm->addRow(QStringLiteral("Locator"), m_locator);
    stationForm->addRow(QStringLiteral("Position"), m_position);

    auto* archiveBox = new QGroupBox(QStringLiteral("Archive"), this);
    auto* archiveForm = new QFormLayout(archiveBox);
    // In a QDialog, push buttons default to auto-default, and Enter in a line edit would then
    // press "Test connection". With auto-default off, Enter reaches the OK button.
    auto* test = new QPushButton(QStringLiteral("Test connection"), this);
    test->setObjectName(QStringLiteral("testConnectionButton"));
    test->setAutoDefault(false);
    archiveForm->addRow(QStringLiteral("Location"), m_location);
    // An empty label puts the button, the result label and the checkbox in the field column, under
    // the location field.
    archiveForm->addRow(QString(), test);
    archiveForm->addRow(QString(), m_connectionResult);
    archiveForm->addRow(QString(), m_liveReception);

    auto* sidsBox = new QGroupBox(QStringLiteral("SiDS"), this);
    auto* sidsForm = new QFormLayout(sidsBox);
    sidsForm->addRow(QString(), m_sending);
    sidsForm->addRow(QStringLiteral("Servers"), m_serverUrls);
    sidsForm->addRow(QStringLiteral("NORAD ID"), m_noradId);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(station);
    layout->addWidget(archiveBox);
    layout->addWidget(sidsBox);
    layout->addWidget(m_problem);
    layout->addWidget(buttons);

    connect(test, &QPushButton::clicked, this, &SettingsDialog::testConnection);
    // OK reaches the overridden accept, which saves and closes only when every field reads. Cancel
    // closes without saving anything.
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SettingsDialog::reject);

    const live::StationSettings stationSettings = live::StationSettings::load();
    m_callsign->setText(stationSettings.callsign);
    m_locator->setText(stationSettings.locator);
    // A position left unset keeps the field empty. readFields then reads the field back as no
    // position.
    if (stationSettings.position) {
        m_position->setText(
            QString::fromStdString(core::stationPositionText(*stationSettings.position)));
    }
    const live::ArchiveSettings archiveSettings = live::ArchiveSettings::load();
    m_location->setText(archiveSettings.location);
    m_liveReception->setChecked(archiveSettings.liveReception);
    const live::SidsSettings sidsSettings = live::SidsSettings::load();
    m_sending->setChecked(sidsSettings.sending);
    // One URL per line, the same form readSids splits the text back into.
    m_serverUrls->setPlainText(sidsSettings.serverUrls.join(u'\n'));
    // A missing NORAD ID leaves the field empty, which readSids reads back as no ID.
    if (sidsSettings.noradId) {
        m_noradId->setText(QString::number(*sidsSettings.noradId));
    }
}

SettingsDialog::~SettingsDialog() = default;

// Reads the station, then the archive, then SiDS, and stops at the first field that does not read.
// Later out-parameters may then be left unfilled or partly filled, so they are to be used only
// when it returns true. Every text is trimmed first.
bool SettingsDialog::readFields(live::StationSettings& station, live::ArchiveSettings& archive,
                                live::SidsSettings& sids, QString& problem) const {
    station.callsign = m_callsign->text().trimmed();
    station.locator = m_locator->text().trimmed();
    // An empty locator is allowed. Only a non-empty one must be a Maidenhead locator.
    if (!station.locator.isEmpty() && !core::isMaidenheadLocator(station.locator.toStdString())) {
        problem = QStringLiteral("The locator is no Maidenhead locator (JN49gr).");
        return false;
    }
    const QString position = m_position->text().trimmed();
    // Cleared first, so an empty field, or a station struct already holding a position, ends with
    // no position.
    station.position.reset();
    if (!position.isEmpty()) {
        station.position = core::parseStationPosition(position.toStdString());
        if (!station.position) {
            problem = QStringLiteral("The position is latitude,longitude in degrees "
                                     "(49.73145,8.95564).");
            return false;
        }
    }
    archive.location = m_location->text().trimmed();
    archive.liveReception = m_liveReception->isChecked();
    // A text that fromText cannot read passes this check and is kept as written. Only a readable
    // location holding a password is refused.
    if (const auto location = archive::ArchiveLocation::fromText(archive.location.toStdString());
        location && location->hasPassword()) {
        problem = QStringLiteral("A password does not belong in the settings; put it in "
                                 "~/.pgpass or PGPASSWORD.");
        return false;
    }
    // SiDS is checked last because its request needs the station's callsign and position, and its
    // sending rule needs the archive's live-reception flag.
    return readSids(station, archive, sids, problem);
}

// Splits the server text on newlines, dropping blank lines and trimming each URL. For example, "
// a \n\n b" gives ["a", "b"].
bool SettingsDialog::readSids(const live::StationSettings& station,
                              const live::ArchiveSettings& archive, live::SidsSettings& sids,
                              QString& problem) const {
    sids.sending = m_sending->isChecked();
    sids.serverUrls.clear();
    for (const QString& line : m_serverUrls->toPlainText().split(u'\n')) {
        if (!line.trimmed().isEmpty()) {
            sids.serverUrls.append(line.trimmed());
        }
    }
    sids.noradId.reset();
    // An empty field means no ID. "0", "-5", "12a" and numbers beyond the int range all fail toInt
    // or the sign test and are refused.
    if (const QString norad = m_noradId->text().trimmed(); !norad.isEmpty()) {
        bool ok = false;
        const int number = norad.toInt(&ok);
        if (!ok || number <= 0) {
            problem = QStringLiteral("The NORAD ID is the spacecraft's catalogue number, a whole "
                                     "number above 0.");
            return false;
        }
        sids.noradId = number;
    }
    // Checked whether sending is on or not: what is saved is what a later
    // "on" would use.
    live::SidsRequest request;
    request.serverUrls = sids.serverUrls;
    request.noradId = sids.noradId;
    request.callsign = station.callsign;
    request.position = station.effectivePosition();
    // settleSids checks the request as a live session would. A non-empty urlError names an
    // unreadable URL and becomes the problem text with a period added.
    const live::SidsStart start = live::settleSids(request);
    if (!start.urlError.isEmpty()) {
        problem = start.urlError + u'.';
        return false;
    }
    // Runs even with sending off, so no server password reaches the plain-text settings file.
    for (const QUrl& server : start.servers) {
        if (!server.password().isEmpty()) {
            problem = u"The URL '" + live::SidsSender::serverName(server) +
                      u"' has a password, which does not belong in the settings file: it is "
                      u"kept as plain text.";
            return false;
        }
    }
    // With sending off, a missing server, NORAD ID or position, and live reception being off, do
    // not stop the save.
    if (!sids.sending) {
        return true;
    }
    if (!start.sends()) {
        problem = QStringLiteral("SiDS sending needs a server: give its URL.");
        return false;
    }
    // sends() is true here, so at least one server is known. ok() false means other request fields
    // are missing, and sidsMissingText names them.
    if (!start.ok()) {
        problem = live::sidsMissingText(start.missing) + u'.';
        return false;
    }
    if (!archive.liveReception) {
        problem = QStringLiteral("SiDS sending needs live reception to write to the archive: the "
                                 "frames wait there to be sent.");
        return false;
    }
    return true;
}

// Tests what the field says right now, without saving. An empty field tests the default location,
// the one shown as placeholder.
void SettingsDialog::testConnection() {
    const QString text = m_location->text().trimmed();
    const auto location = text.isEmpty() ? archive::ArchiveLocation::defaultLocation()
                                         : archive::ArchiveLocation::fromText(text.toStdString());
    if (!location) {
        m_connectionResult->setText(QStringLiteral("No location: give one."));
        return;
    }
    // Refused before any open, the same rule readFields keeps for saving.
    if (location->hasPassword()) {
        m_connectionResult->setText(
            QStringLiteral("A password does not belong here; put it in ~/.pgpass."));
        return;
    }
    std::string error;
    // Reading only: a test makes no file and no tables.
    const auto opened = archive::Archive::open(*location, archive::Archive::Access::Read, error);
    // On failure the location's display text comes first, then the error that open wrote.
    m_connectionResult->setText(
        opened ? u"Connected to " + QString::fromStdString(location->displayText()) + u'.'
               : QString::fromStdString(location->displayText() + ": " + error));
}

// Fresh structs are filled from the fields. All three groups are saved only when every field
// reads. Otherwise the reason shows and the dialog stays open with the user's input.
void SettingsDialog::accept() {
    live::StationSettings station;
    live::ArchiveSettings archive;
    live::SidsSettings sids;
    QString problem;
    if (!readFields(station, archive, sids, problem)) {
        m_problem->setText(problem);
        return;
    }
    station.save();
    archive.save();
    sids.save();
    QDialog::accept();
}

} // namespace vantorel::ui
