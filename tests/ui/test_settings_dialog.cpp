// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialog: what it saves, what it refuses, and its connection test.
#include "tests/support/files.h"
#include "ui/settings_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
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
