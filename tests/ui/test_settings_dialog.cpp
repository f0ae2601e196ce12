// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog: what it saves, what it refuses (SiDS sending that a
// live session would refuse included), and its connection test.
#include "tests/support/files.h"
#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace ui = vantorel::ui;
namespace live = vantorel::live;

class TestSettingsDialog final : public QObject {
    Q_OBJECT

    QLineEdit* field(ui::SettingsDialog& dialog, const char* name) {
        return dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    }

    void fields_data() {
        QTest::addColumn<QString>("locator");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("problem");
        QTest::newRow("locator and position") << "JN49gr"
                                              << "49.73145,8.95564"
                                              << "/srv/archive.sqlite" << QString();
        QTest::newRow("nothing but the callsign") << ""
                                                  << ""
                                                  << "" << QString();
        QTest::newRow("no locator") << "XX99"
                                    << ""
                                    << ""
                                    << "The locator is no Maidenhead locator (JN49gr).";
        QTest::newRow("no position")
            << ""
            << "91,8"
            << ""
            << "The position is latitude,longitude in degrees (49.73145,8.95564).";
        QTest::newRow("a password in the location")
            << ""
            << ""
            << "postgresql://team:secret@db.example/vantorel"
            << "A password does not belong in the settings; put it in ~/.pgpass or PGPASSWORD.";
    }

    void fields() {
        QFETCH(QString, locator);
        QFETCH(QString, position);
        QFETCH(QString, location);
        QFETCH(QString, problem);
        live::StationSettings{}.save();
        live::ArchiveSettings{}.save();
        ui::SettingsDialog dialog;
        field(dialog, "callsignField")->setText(QStringLiteral(" QZ9GS "));
        field(dialog, "locatorField")->setText(locator);
        field(dialog, "positionField")->setText(position);
        field(dialog, "locationField")->setText(location);
        dialog.findChild<QCheckBox*>(QStringLiteral("liveReceptionBox"))->setChecked(false);
        dialog.accept();
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("settingsProblem"))->text(), problem);
        const live::StationSettings station = live::StationSettings::load();
        const live::ArchiveSettings archive = live::ArchiveSettings::load();
        if (!problem.isEmpty()) {
            // Nothing saved.
            QVERIFY(station.callsign.isEmpty());
            QVERIFY(archive.liveReception);
            return;
        }
        QCOMPARE(station.callsign, QStringLiteral("QZ9GS"));
        QCOMPARE(station.locator, locator);
        QCOMPARE(station.position.has_value(), !position.isEmpty());
        QCOMPARE(archive.location, location);
        QVERIFY(!archive.liveReception);
    }

    void sids_data() {
        QTest::addColumn<QString>("callsign");
        QTest::addColumn<QString>("locator");
        QTest::addColumn<QString>("position");
        QTest::addColumn<bool>("liveReception");
        QTest::addColumn<bool>("sending");
        QTest::addColumn<QString>("urls");
        QTest::addColumn<QString>("noradId");
        QTest::addColumn<QString>("problem");
        const QString two =
            u"https://db.example.org/api/telemetry/\n\n  http://127.0.0.1:8040/ "_qs;
        QTest::newRow("on, two servers, the position given")
            << "QZ9GS"
            << ""
            << "49.73145,8.95564" << true << true << two << "99901" << QString();
        QTest::newRow("on, the locator stands in for the position")
            << "QZ9GS"
            << "JN49gr"
            << "" << true << true << two << "99901" << QString();
        QTest::newRow("off keeps what a later on would use")
            << ""
            << ""
            << "" << true << false << two << "99901" << QString();
        QTest::newRow("off with nothing") << ""
                                          << ""
                                          << "" << false << false << ""
                                          << "" << QString();
        QTest::newRow("on without a NORAD ID") << "QZ9GS"
                                               << "JN49gr"
                                               << "" << true << true << two << ""
                                               << "SiDS sending needs the spacecraft's NORAD ID.";
        QTest::newRow("on without a callsign") << ""
                                               << "JN49gr"
                                               << "" << true << true << two << "99901"
                                               << "SiDS sending needs the station's callsign.";
        QTest::newRow("on without a position") << "QZ9GS"
                                               << ""
                                               << "" << true << true << two << "99901"
                                               << "SiDS sending needs the station's position.";
        QTest::newRow("on with nothing but a server")
            << ""
            << ""
            << "" << true << true << two << ""
            << "SiDS sending needs the spacecraft's NORAD ID, the station's callsign and the "
               "station's position.";
        QTest::newRow("on without a server") << "QZ9GS"
                                             << "JN49gr"
                                             << "" << true << true << " \n"
                                             << "99901"
                                             << "SiDS sending needs a server: give its URL.";
        QTest::newRow("on without live archiving")
            << "QZ9GS"
            << "JN49gr"
            << "" << false << true << two << "99901"
            << "SiDS sending needs live reception to write to the archive: the frames wait "
               "there to be sent.";
        QTest::newRow("not http, even while off")
            << ""
            << ""
            << "" << true << false << u"ftp://op:secret@db.example.org/"_qs << ""
            << "'ftp://op@db.example.org/' is neither http:// nor https://.";
        QTest::newRow("no server in the URL") << "QZ9GS"
                                              << "JN49gr"
                                              << "" << true << true << "https:///telemetry"
                                              << "99901"
                                              << "'https:///telemetry' is no URL of a server.";
        QTest::newRow("a password in a URL")
            << "QZ9GS"
            << "JN49gr"
            << "" << true << true << u"https://op:secret@db.example.org/api/"_qs << "99901"
            << "The URL 'https://op@db.example.org/api/' has a password, which does not belong in "
               "the settings file: it is kept as plain text.";
        QTest::newRow("a NORAD ID that is no number")
            << "QZ9GS"
            << "JN49gr"
            << "" << true << true << two << "25544x"
            << "The NORAD ID is the spacecraft's catalogue number, a whole number above 0.";
        QTest::newRow("a NORAD ID of 0")
            << "QZ9GS"
            << "JN49gr"
            << "" << true << true << two << "0"
            << "The NORAD ID is the spacecraft's catalogue number, a whole number above 0.";
    }

    void sids() {
        QFETCH(QString, callsign);
        QFETCH(QString, locator);
        QFETCH(QString, position);
        QFETCH(bool, liveReception);
        QFETCH(bool, sending);
        QFETCH(QString, urls);
        QFETCH(QString, noradId);
        QFETCH(QString, problem);
        live::StationSettings{}.save();
        live::ArchiveSettings{}.save();
        live::SidsSettings{}.save();
        ui::SettingsDialog dialog;
        field(dialog, "callsignField")->setText(callsign);
        field(dialog, "locatorField")->setText(locator);
        field(dialog, "positionField")->setText(position);
        dialog.findChild<QCheckBox*>(QStringLiteral("liveReceptionBox"))->setChecked(liveReception);
        dialog.findChild<QCheckBox*>(QStringLiteral("sidsSendingBox"))->setChecked(sending);
        dialog.findChild<QPlainTextEdit*>(QStringLiteral("serverUrlsField"))->setPlainText(urls);
        field(dialog, "noradIdField")->setText(noradId);
        dialog.accept();
        const QString shown = dialog.findChild<QLabel*>(QStringLiteral("settingsProblem"))->text();
        QCOMPARE(shown, problem);
        QVERIFY(!shown.contains(u"secret"_qs));
        const live::SidsSettings saved = live::SidsSettings::load();
        if (!problem.isEmpty()) {
            // Nothing saved, the station neither.
            QVERIFY(!saved.sending);
            QVERIFY(saved.serverUrls.isEmpty());
            QVERIFY(live::StationSettings::load().callsign.isEmpty());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            return;
        }
        QCOMPARE(saved.sending, sending);
        QStringList expected;
        for (const QString& line : urls.split(u'\n')) {
            if (!line.trimmed().isEmpty()) {
                expected.append(line.trimmed());
            }
        }
        QCOMPARE(saved.serverUrls, expected);
        QCOMPARE(saved.noradId.has_value(), !noradId.isEmpty());
        if (saved.noradId) {
            QCOMPARE(QString::number(*saved.noradId), noradId);
        }
        // A dialog opened again shows what was saved.
        ui::SettingsDialog again;
        QCOMPARE(again.findChild<QCheckBox*>(QStringLiteral("sidsSendingBox"))->isChecked(),
                 sending);
        QCOMPARE(again.findChild<QPlainTextEdit*>(QStringLiteral("serverUrlsField"))->toPlainText(),
                 expected.join(u'\n'));
        QCOMPARE(field(again, "noradIdField")->text(), noradId);
    }

    void testConnection() {
        ui::SettingsDialog dialog;
        QLabel* result = dialog.connectionResult();
        const QString notArchive = m_dir.filePath(QStringLiteral("notes.txt"));
        QVERIFY(vantorel::testsupport::writeFile(notArchive, "not an archive"));
        field(dialog, "locationField")->setText(notArchive);
        dialog.findChild<QPushButton*>(QStringLiteral("testConnectionButton"))->click();
        QVERIFY2(result->text().startsWith(notArchive + u": "), qPrintable(result->text()));
        // The test made nothing: a missing file stays missing.
        const QString missing = m_dir.filePath(QStringLiteral("missing.sqlite"));
        field(dialog, "locationField")->setText(missing);
        dialog.testConnection();
        QVERIFY(result->text().startsWith(missing + u": "));
        QVERIFY(!QFile::exists(missing));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestSettingsDialog)
#include "test_settings_dialog.moc"
