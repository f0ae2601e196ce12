// SPDX-License-Identifier: GPL-3.0-or-later
// conf.ini: the parse rules as a table, and start-up applying the file found
// in the program's directory.
#include "tests/support/window_fixture.h"
#include "ui/conf_ini.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport = vantorel::testsupport;
using namespace Qt::StringLiterals;
using namespace Qt::StringLiterals;

using vantorel::ui::ConfSettings;
using vantorel::ui::parseConfIni;

// Registering the optional types lets the parse table hold nullopt, meaning no applied line set
// that setting, apart from a setting that was set to an empty or false value.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<bool>)

class TestConfIni final : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void missingFileGivesNoSettings();
    void startUp_data();
    void startUp();
    void installedPlaces_data();
    void installedPlaces();
};

// Each row gives the raw file text and the two expected optionals; nullopt in a column means the
// key never appeared on a line that was applied.
void TestConfIni::parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("imageDirectory");
    QTest::addColumn<std::optional<bool>>("snapshotButton");
    const std::optional<QString> noPath;
    const std::optional<bool> noButton;

    // A null QString parses to nothing, so both settings stay nullopt.
    QTest::newRow("empty file") << QString() << noPath << noButton;
    // The first line starts with '#' and is skipped. Keys match regardless of letter case
    // ("image_path", "Screenshot"), and the path keeps its trailing backslash.
    QTest::newRow("example of three lines")
        << QStringLiteral("#pictures\nimage_path = c:\\pics\\\nScreenshot=yes")
        << std::optional<QString>(QStringLiteral("c:\\pics\\")) << std::optional<bool>(true);
    QTest::newRow("SCREENSHOT=NO hides")
        << QStringLiteral("SCREENSHOT=NO") << noPath << std::optional<bool>(false);
    QTest::newRow("lower-case yes with blanks shows")
        << QStringLiteral("SCREENSHOT = yes") << noPath << std::optional<bool>(true);
    // Only the word yes, in any letter case, shows the button; any other value, such as Y or an
    // empty value, gives false rather than leaving the setting unset.
    QTest::newRow("Y is not YES") << QStringLiteral("SCREENSHOT=Y") << noPath
                                  << std::optional<bool>(false);
    QTest::newRow("empty value hides")
        << QStringLiteral("SCREENSHOT=") << noPath << std::optional<bool>(false);
    QTest::newRow("path keeps its case")
        << QStringLiteral("image_path=/home/op/Pics/")
        << std::optional<QString>(QStringLiteral("/home/op/Pics/")) << noButton;
    // An empty value still sets the path, as an engaged optional holding an empty QString.
    QTest::newRow("empty path") << QStringLiteral("IMAGE_PATH=")
                                << std::optional<QString>(QString()) << noButton;
    QTest::newRow("line without = ignored") << QStringLiteral("IMAGE_PATH") << noPath << noButton;
    // Each recognised line overwrites the value before it, so the result is /b/ and false.
    QTest::newRow("later line wins")
        << QStringLiteral("IMAGE_PATH=/a/\nSCREENSHOT=yes\nIMAGE_PATH=/b/\nSCREENSHOT=no")
        << std::optional<QString>(QStringLiteral("/b/")) << std::optional<bool>(false);
    // Splitting stops at the first '=', so the value is "C:\A=B\" with its inner '=' kept.
    QTest::newRow("only the first = splits")
        << QStringLiteral("IMAGE_PATH=C:\\A=B\\")
        << std::optional<QString>(QStringLiteral("C:\\A=B\\")) << noButton;
    // A '#' in the first column makes the whole line a comment, even when the rest would be a
    // valid key line.
    QTest::newRow("comment with a valid key")
        << QStringLiteral("#SCREENSHOT=NO") << noPath << noButton;
    // With a blank before it, the '#' is no longer in the first column. After trimming, the key
    // reads "#SCREENSHOT", which matches no known key.
    QTest::newRow("blank before # is a key line, unknown key")
        << QStringLiteral(" #SCREENSHOT=NO") << noPath << noButton;
    QTest::newRow("unknown key") << QStringLiteral("COLOUR=red") << noPath << noButton;
    // Only spaces are trimmed: the path keeps both tabs, and "YES\t" is not yes, so the button
    // setting is false.
    QTest::newRow("tabs are not blanks")
        << QStringLiteral("IMAGE_PATH=\t/pics/\t\nSCREENSHOT=YES\t")
        << std::optional<QString>(QStringLiteral("\t/pics/\t")) << std::optional<bool>(false);
    // The '\r' goes with the line end, and blanks around key and value are trimmed. The space
    // inside "/snap shots/" stays.
    QTest::newRow("CR LF line ends and blanks trimmed")
        << QStringLiteral("SCREENSHOT=Yes\r\n  IMAGE_PATH =  /snap shots/ \r\n")
        << std::optional<QString>(QStringLiteral("/snap shots/")) << std::optional<bool>(true);
}

void TestConfIni::parse() {
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, imageDirectory);
    QFETCH(std::optional<bool>, snapshotButton);
    const ConfSettings settings = parseConfIni(text);
    QCOMPARE(settings.imageDirectory, imageDirectory);
    QCOMPARE(settings.showSnapshotButton, snapshotButton);
}

// readConfIni on a path where no file exists must equal a default-built ConfSettings, the same as
// parsing no text.
void TestConfIni::missingFileGivesNoSettings() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QCOMPARE(vantorel::ui::readConfIni(dir.filePath(QStringLiteral("conf.ini"))), ConfSettings{});
}

void TestConfIni::startUp_data() {
    QTest::addColumn<QString>("conf"); // null: no conf.ini at all
    QTest::addColumn<bool>("buttonShown");
    QTest::addColumn<QString>("imageDirectory"); // relative to the program directory when null

    QTest::newRow("no conf.ini") << QString() << true << QString();
    QTest::newRow("SCREENSHOT=NO") << QStringLiteral("SCREENSHOT=NO\n") << false << QString();
    QTest::newRow("shown, image path")
        << QStringLiteral("Screenshot = Yes\nimage_path=/data/Snap/\n") << true
        << QStringLiteral("/data/Snap/");
}

// conf.ini is written only when the row supplies text. With no IMAGE_PATH, the expected directory
// is the temporary directory given to newWindow, with '/' appended.
void TestConfIni::startUp() {
    QFETCH(QString, conf);
    QFETCH(bool, buttonShown);
    QFETCH(QString, imageDirectory);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (!conf.isNull()) {
        QVERIFY(
            testsupport::writeFile(dir.filePath(QStringLiteral("conf.ini")), conf.toStdString()));
    }
    const auto window = testsupport::newWindow(dir.path());
    auto* snapshotButton =
        testsupport::find<QPushButton>(*window, QStringLiteral("snapshotButton"));
    QVERIFY(snapshotButton);
    QCOMPARE(snapshotButton->isVisible(), buttonShown);
    QCOMPARE(window->settings().imageDirectory,
             imageDirectory.isNull() ? dir.path() + u'/' : imageDirectory);
}

// filesRead is how many conf.ini files loadStartupSettings reports having read, from the program
// directory and the user's config directory.
void TestConfIni::installedPlaces_data() {
    QTest::addColumn<QString>("programConf"); // null: none
    QTest::addColumn<QString>("userConf");    // null: none
    QTest::addColumn<bool>("programWritable");
    QTest::addColumn<QString>("imageDirectory"); // "<program>/", "<pictures>/" or a path
    QTest::addColumn<bool>("buttonShown");
    QTest::addColumn<int>("filesRead");

    // With no file at all, a writable program directory gives the program directory itself and an
    // unwritable one gives Pictures. The button is shown in both cases.
    QTest::newRow("portable, nothing configured")
        << QString() << QString() << true << QStringLiteral("<program>/") << true << 0;
    QTest::newRow("installed, nothing configured: pictures")
        << QString() << QString() << false << QStringLiteral("<pictures>/") << true << 0;
    QTest::newRow("user's conf.ini only")
        << QString() << QStringLiteral("IMAGE_PATH=/data/snaps/\nSCREENSHOT=NO\n") << false
        << QStringLiteral("/data/snaps/") << false << 1;
    QTest::newRow("program's conf.ini only, as before")
        << QStringLiteral("IMAGE_PATH=/srv/snaps/\n") << QString() << true
        << QStringLiteral("/srv/snaps/") << true << 1;
    // The program's file is applied first and the user's second. The user's IMAGE_PATH wins, while
    // the program's SCREENSHOT=NO still holds because the user's file does not set it.
    QTest::newRow("both: the user's lines come later and win")
        << QStringLiteral("IMAGE_PATH=/srv/snaps/\nSCREENSHOT=NO\n")
        << QStringLiteral("IMAGE_PATH=/data/snaps/\n") << true << QStringLiteral("/data/snaps/")
        << false << 2;
}

void TestConfIni::installedPlaces() {
    QFETCH(QString, programConf);
    QFETCH(QString, userConf);
    QFETCH(bool, programWritable);
    QFETCH(QString, imageDirectory);
    QFETCH(bool, buttonShown);
    QFETCH(int, filesRead);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir root(dir.path());
    // A program directory that does not exist stands for one the user cannot
    // write (root may write anywhere else).
    const QString program = root.filePath(programWritable ? u"bin"_s : u"usr/bin"_s);
    // Only bin is created, so usr/bin stays absent. config must exist before the user's conf.ini
    // can be written there.
    QVERIFY(root.mkpath(u"bin"_s));
    QVERIFY(root.mkpath(u"config"_s));
    vantorel::ui::SettingsPlaces places;
    places.programDirectory = program;
    places.userConfigDirectory = root.filePath(u"config"_s);
    // Pictures is never created; only its path is compared.
    places.picturesDirectory = root.filePath(u"Pictures"_s);
    if (!programConf.isNull()) {
        // Every row that has a program conf.ini also has programWritable true, because writing
        // into the absent usr/bin would fail this QVERIFY.
        QVERIFY(testsupport::writeFile(program + u"/conf.ini"_s, programConf.toStdString()));
    }
    if (!userConf.isNull()) {
        QVERIFY(testsupport::writeFile(places.userConfigDirectory + u"/conf.ini"_s,
                                       userConf.toStdString()));
    }

    const vantorel::ui::StartupSettings settings = vantorel::ui::loadStartupSettings(places);
    // Placeholders become real paths. For example, "<program>/" becomes root/bin plus '/', and
    // "<pictures>/" becomes root/Pictures plus '/'.
    const QString expected = imageDirectory == u"<program>/"_s    ? program + u'/'
                             : imageDirectory == u"<pictures>/"_s ? places.picturesDirectory + u'/'
                                                                  : imageDirectory;
    QCOMPARE(settings.imageDirectory, expected);
    // This flag is true only in the row that falls back to Pictures.
    QCOMPARE(settings.imageDirectoryIsPictures, imageDirectory == u"<pictures>/"_s);
    QCOMPARE(settings.showSnapshotButton, buttonShown);
    QCOMPARE(settings.confFiles.size(), filesRead);

    // A window built from the same places must arrive at the same image directory as
    // loadStartupSettings.
    vantorel::ui::MainWindow window(places);
    QCOMPARE(window.settings().imageDirectory, expected);
}

QTEST_MAIN(TestConfIni)
#include "test_conf_ini.moc"
