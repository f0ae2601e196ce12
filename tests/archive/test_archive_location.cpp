// SPDX-License-Identifier: GPL-3.0-or-later
// Where an archive lives, and how a location is shown: never with a password.
#include "archive/archive_location.h"

#include <QTest>

using vantorel::archive::ArchiveLocation;

class TestArchiveLocation final : public QObject {
    Q_OBJECT

private slots:
    void locations_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<bool>("password");
        QTest::addColumn<QByteArray>("shown");

        QTest::newRow("a path") << QByteArray("/data/archive.sqlite") << false << false
                                << QByteArray("/data/archive.sqlite");
        QTest::newRow("a path of quotes and other bytes")
            << QByteArray("it's; \"x\" Z\xC3\xBCrich\xE4.sqlite") << false << false
            << QByteArray("it's; \"x\" Z\xC3\xBCrich\xE4.sqlite");
        QTest::newRow("a path that merely mentions a URI")
            << QByteArray("./postgresql://x") << false << false << QByteArray("./postgresql://x");
        QTest::newRow("a URI without a password")
            << QByteArray("postgresql://op@db.example:5433/mission") << true << false
            << QByteArray("postgresql://op@db.example:5433/mission");
        QTest::newRow("the short prefix") << QByteArray("postgres://db/mission") << true << false
                                          << QByteArray("postgres://db/mission");
        QTest::newRow("a password in the user part")
            << QByteArray("postgresql://op:s3cret@db/mission") << true << true
            << QByteArray("postgresql://op@db/mission");
        QTest::newRow("a password with an encoded @")
            << QByteArray("postgresql://op:s3%40cret@db:5432/mission?sslmode=require") << true
            << true << QByteArray("postgresql://op@db:5432/mission?sslmode=require");
        QTest::newRow("a password parameter")
            << QByteArray(
                   "postgresql://db/mission?sslmode=require&password=s3cret&application_name=x")
            << true << true
            << QByteArray("postgresql://db/mission?sslmode=require&application_name=x");
        QTest::newRow("a password parameter alone")
            << QByteArray("postgresql:///mission?password=s3cret") << true << true
            << QByteArray("postgresql:///mission");
        QTest::newRow("an @ in the path is no user")
            << QByteArray("postgresql://db/mi@ssion") << true << false
            << QByteArray("postgresql://db/mi@ssion");
    }

    void locations() {
        QFETCH(QByteArray, text);
        QFETCH(bool, postgres);
        QFETCH(bool, password);
        QFETCH(QByteArray, shown);
        const auto location = ArchiveLocation::fromText(text.toStdString());
        QVERIFY(location);
        QCOMPARE(location->isPostgres(), postgres);
        QCOMPARE(location->hasPassword(), password);
        QCOMPARE(QByteArray::fromStdString(location->displayText()), shown);
        QVERIFY(location->displayText().find("s3cret") == std::string::npos);
        // The engine gets the location as given.
        QCOMPARE(QByteArray::fromStdString(location->text()), text);
        QVERIFY(!location->isDefault());
    }

    void noLocationIsEmpty() { QVERIFY(!ArchiveLocation::fromText("")); }

    void theDefaultFile_data() {
        QTest::addColumn<QByteArray>("dataHome");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QByteArray>("path");

        QTest::newRow("XDG_DATA_HOME") << QByteArray("/xdg") << QByteArray("/home/op")
                                       << QByteArray("/xdg/vantorel/archive.sqlite");
        QTest::newRow("HOME") << QByteArray() << QByteArray("/home/op")
                              << QByteArray("/home/op/.local/share/vantorel/archive.sqlite");
        QTest::newRow("a relative XDG_DATA_HOME is ignored")
            << QByteArray("xdg") << QByteArray("/home/op")
            << QByteArray("/home/op/.local/share/vantorel/archive.sqlite");
        QTest::newRow("neither") << QByteArray() << QByteArray() << QByteArray();
    }

    void theDefaultFile() {
        QFETCH(QByteArray, dataHome);
        QFETCH(QByteArray, home);
        QFETCH(QByteArray, path);
        const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
        const QByteArray savedHome = qgetenv("HOME");
        qputenv("XDG_DATA_HOME", dataHome);
        qputenv("HOME", home);
        const auto location = ArchiveLocation::defaultLocation();
        qputenv("XDG_DATA_HOME", savedDataHome);
        qputenv("HOME", savedHome);
        QCOMPARE(location.has_value(), !path.isEmpty());
        if (location) {
            QCOMPARE(QByteArray::fromStdString(location->text()), path);
            QVERIFY(!location->isPostgres());
            QVERIFY(location->isDefault());
        }
    }
};

QTEST_GUILESS_MAIN(TestArchiveLocation)
#include "test_archive_location.moc"
