// SPDX-License-Identifier: GPL-3.0-or-later
// The "Receive from TNC" dialog and its remembered settings: what was saved is
// what the next run's dialog shows, nonsense in the file falls back to the
// defaults, and the dialog offers Start only for a completely named TNC.
#include "ui/receive_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using vantorel::ui::ReceiveDialog;
using vantorel::ui::ReceiveSettings;
using Kind = ReceiveSettings::Kind;

// Registers Kind with Qt's meta-type system so that QTest::addColumn<Kind> and QFETCH can carry it
// through data rows.
Q_DECLARE_METATYPE(Kind)

class TestReceiveDialog final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void settingsRoundTrip_data();
    void settingsRoundTrip();
    void defaultsWithoutOrWithBadSettings();
    void dialogShowsAndReturnsSettings();
    void startOnlyWhenNamed_data();
    void startOnlyWhenNamed();
    void everyMnemonicIsItsOwn();
    void mnemonicsReachTheirFields_data();
    void mnemonicsReachTheirFields();

private:
    // Replaced in every init, so the previous folder, with any settings file written into it, is
    // deleted and each test function starts with nothing saved.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QTest runs init before each test function, including before each data row.
void TestReceiveDialog::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Points every user-scope INI QSettings at the temporary folder, so save() and load() in these
    // tests read and write only there.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir->path());
}

void TestReceiveDialog::settingsRoundTrip_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("baudRate");
    // A TCP answer leaves the device empty, and that empty string must come back as empty.
    QTest::newRow("tcp") << Kind::Tcp << QStringLiteral("ground.example") << 8101
                         << QStringLiteral("") << 9600;
    // The serial row stores a device path full of slashes, colons and dots, which must survive the
    // settings file unchanged.
    QTest::newRow("serial") << Kind::Serial << QStringLiteral("localhost") << 8001
                            << QStringLiteral("/dev/serial/by-path/pci-0:1.4:1.0-port0") << 57600;
}

void TestReceiveDialog::settingsRoundTrip() {
    QFETCH(Kind, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, device);
    QFETCH(int, baudRate);
    ReceiveSettings saved;
    saved.kind = kind;
    saved.host = host;
    // The column is an int because QFETCH needs one type per column; 8101 fits within quint16.
    saved.port = static_cast<quint16>(port);
    saved.device = device;
    saved.baudRate = baudRate;
    saved.recordingFolder = m_dir->filePath(QStringLiteral("passes"));
    saved.save();

    const ReceiveSettings loaded = ReceiveSettings::load();
    QCOMPARE(loaded.kind, kind);
    QCOMPARE(loaded.host, host);
    QCOMPARE(loaded.port, port);
    QCOMPARE(loaded.device, device);
    QCOMPARE(loaded.baudRate, baudRate);
    QCOMPARE(loaded.recordingFolder, saved.recordingFolder);
    // The chosen kind decides the variant: Serial must yield a SerialEndpoint and Tcp must not.
    const auto endpoint = loaded.endpoint();
    QCOMPARE(std::holds_alternative<vantorel::live::SerialEndpoint>(endpoint),
             kind == Kind::Serial);
}

void TestReceiveDialog::defaultsWithoutOrWithBadSettings() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // No settings file exists yet, so every field comes back as its default.
    ReceiveSettings loaded = ReceiveSettings::load();
    QCOMPARE(loaded.kind, Kind::Tcp);
    QCOMPARE(loaded.host, QStringLiteral("localhost"));
    QCOMPARE(loaded.port, 8001);
    QCOMPARE(loaded.baudRate, 9600);
    QCOMPARE(loaded.recordingFolder, documents);
    {
        // Writes to the same file that load() reads. The block ends the QSettings object, and its
        // destructor writes the values out before the second load.
        QSettings file(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vantorel"),
                       QStringLiteral("vantorel"));
        // 70000 is above quint16's 65535, "fast" is not a number, and "carrier pigeon" names no
        // Kind; each must fall back to its default.
        file.setValue(QStringLiteral("receive/port"), 70000);
        file.setValue(QStringLiteral("receive/baudRate"), QStringLiteral("fast"));
        file.setValue(QStringLiteral("receive/kind"), QStringLiteral("carrier pigeon"));
    }
    loaded = ReceiveSettings::load();
    QCOMPARE(loaded.kind, Kind::Tcp);
    QCOMPARE(loaded.port, 8001);
    QCOMPARE(loaded.baudRate, 9600);
}

void TestReceiveDialog::dialogShowsAndReturnsSettings() {
    ReceiveSettings initial;
    initial.kind = Kind::Serial;
    initial.device = QStringLiteral("/dev/ttyUSB3");
    initial.baudRate = 19200;
    initial.recordingFolder = m_dir->path();
    // A Serial start must check serialChoice, show the device and the rate as text, and disable
    // the host field.
    ReceiveDialog dialog(initial);
    auto* host = dialog.findChild<QLineEdit*>(QStringLiteral("hostEdit"));
    auto* device = dialog.findChild<QComboBox*>(QStringLiteral("deviceEdit"));
    QVERIFY(dialog.findChild<QRadioButton*>(QStringLiteral("serialChoice"))->isChecked());
    QCOMPARE(device->currentText(), initial.device);
    QCOMPARE(dialog.findChild<QComboBox*>(QStringLiteral("baudRateEdit"))->currentText(),
             QStringLiteral("19200"));
    QVERIFY(!host->isEnabled());
    QVERIFY(device->isEnabled());

    // setChecked emits toggled at once, so the enabled states have already swapped when the next
    // line checks them.
    dialog.findChild<QRadioButton*>(QStringLiteral("tcpChoice"))->setChecked(true);
    QVERIFY(host->isEnabled());
    QVERIFY(!device->isEnabled());
    // The surrounding spaces are trimmed by settings(), as the comparison with "tnc.example"
    // shows.
    host->setText(QStringLiteral("  tnc.example  "));
    dialog.findChild<QSpinBox*>(QStringLiteral("portEdit"))->setValue(8100);
    const ReceiveSettings chosen = dialog.settings();
    QCOMPARE(chosen.kind, Kind::Tcp);
    QCOMPARE(chosen.host, QStringLiteral("tnc.example"));
    QCOMPARE(chosen.port, 8100);
    // What the other choice held is kept for the next time.
    QCOMPARE(chosen.device, initial.device);
    QCOMPARE(chosen.recordingFolder, initial.recordingFolder);
}

void TestReceiveDialog::startOnlyWhenNamed_data() {
    QTest::addColumn<bool>("serial");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("baudRate");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("offered");
    // Each row leaves one thing missing. A host of a single space counts as no host, and an empty
    // folder disables Start just as an empty name does.
    QTest::newRow("tcp named") << false << QStringLiteral("localhost") << QStringLiteral("9600")
                               << QStringLiteral("/srv") << true;
    QTest::newRow("tcp without host") << false << QStringLiteral(" ") << QStringLiteral("9600")
                                      << QStringLiteral("/srv") << false;
    QTest::newRow("without folder") << false << QStringLiteral("localhost")
                                    << QStringLiteral("9600") << QStringLiteral("") << false;
    QTest::newRow("serial named") << true << QStringLiteral("/dev/ttyS0") << QStringLiteral("4800")
                                  << QStringLiteral("/srv") << true;
    QTest::newRow("serial without device")
        << true << QStringLiteral("") << QStringLiteral("4800") << QStringLiteral("/srv") << false;
    QTest::newRow("serial without rate") << true << QStringLiteral("/dev/ttyS0")
                                         << QStringLiteral("") << QStringLiteral("/srv") << false;
}

void TestReceiveDialog::startOnlyWhenNamed() {
    QFETCH(bool, serial);
    QFETCH(QString, name);
    QFETCH(QString, baudRate);
    QFETCH(QString, folder);
    QFETCH(bool, offered);
    // Starts from defaults, and the radio button then picks which name field matters.
    ReceiveDialog dialog(ReceiveSettings{});
    dialog
        .findChild<QRadioButton*>(serial ? QStringLiteral("serialChoice")
                                         : QStringLiteral("tcpChoice"))
        ->setChecked(true);
    if (serial) {
        // The device field is an editable combo box, so the name goes into its edit text.
        dialog.findChild<QComboBox*>(QStringLiteral("deviceEdit"))->setCurrentText(name);
    } else {
        dialog.findChild<QLineEdit*>(QStringLiteral("hostEdit"))->setText(name);
    }
    dialog.findChild<QComboBox*>(QStringLiteral("baudRateEdit"))->setCurrentText(baudRate);
    dialog.findChild<QLineEdit*>(QStringLiteral("folderEdit"))->setText(folder);
    // The dialog's first button box; its Ok button is the Start this test checks.
    const auto* buttons = dialog.findChild<QDialogButtonBox*>();
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->isEnabled(), offered);
}

// Every label that shows an underlined letter has a field to take it to, so
// no "&" is shown as it is; and no two mnemonics share a letter.
void TestReceiveDialog::everyMnemonicIsItsOwn() {
    ReceiveDialog dialog(ReceiveSettings{});
    // Maps each mnemonic's key text, such as "Alt+B", to the text that claimed it first.
    QMap<QString, QString> owners;
    // findChildren searches all descendants, so widgets nested in layouts or group boxes are
    // scanned too.
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
            if (text.contains(u'&')) {
                QVERIFY2(label->buddy() != nullptr, qPrintable(text));
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            text = button->text();
        }
        // Labels and buttons give their text. Any other widget keeps an empty text, gets no
        // mnemonic and is skipped.
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        if (mnemonic.isEmpty()) {
            continue;
        }
        const QString key = mnemonic.toString();
        // On failure the message names the key and both texts that claim it.
        QVERIFY2(!owners.contains(key), qPrintable(key + u": " + owners.value(key) + u", " + text));
        owners.insert(key, text);
    }
    // Proves the scan reached the labels: the baud-rate label owns Alt+B.
    QCOMPARE(owners.value(QStringLiteral("Alt+B")), QStringLiteral("&Baud rate:"));
}

void TestReceiveDialog::mnemonicsReachTheirFields_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("field");
    // Each row's kind leaves its target field enabled. The host and port rows use Tcp and the
    // device and rate rows use Serial. Alt+S starts from Tcp, so the serial radio button is not
    // yet checked.
    QTest::newRow("Alt+H, host") << Kind::Tcp << int(Qt::Key_H) << QStringLiteral("hostEdit");
    QTest::newRow("Alt+P, port") << Kind::Tcp << int(Qt::Key_P) << QStringLiteral("portEdit");
    QTest::newRow("Alt+D, device")
        << Kind::Serial << int(Qt::Key_D) << QStringLiteral("deviceEdit");
    QTest::newRow("Alt+B, baud rate")
        << Kind::Serial << int(Qt::Key_B) << QStringLiteral("baudRateEdit");
    QTest::newRow("Alt+R, recordings folder")
        << Kind::Tcp << int(Qt::Key_R) << QStringLiteral("folderEdit");
    QTest::newRow("Alt+S, serial TNC")
        << Kind::Tcp << int(Qt::Key_S) << QStringLiteral("serialChoice");
}

void TestReceiveDialog::mnemonicsReachTheirFields() {
    QFETCH(Kind, kind);
    QFETCH(int, key);
    QFETCH(QString, field);
    ReceiveSettings settings;
    settings.kind = kind;
    settings.device = QStringLiteral("/dev/ttyUSB0");
    ReceiveDialog dialog(settings);
    // Alt shortcuts reach only an active window. The test fails if the dialog does not become
    // active within QTest's timeout.
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClick(&dialog, static_cast<Qt::Key>(key), Qt::AltModifier);
    // The key must have moved the focus somewhere, or the climb below would have nothing to start
    // from.
    QVERIFY(QApplication::focusWidget() != nullptr);
    QWidget* focused = QApplication::focusWidget();
    // A spin box or editable combo box hands its focus to its line edit.
    while (focused != nullptr && focused->objectName().isEmpty()) {
        focused = focused->parentWidget();
    }
    QVERIFY(focused != nullptr);
    // The first named widget at or above the focus must be the expected field. For a spin box,
    // portEdit is that parent, not its inner line edit.
    QCOMPARE(focused->objectName(), field);
}

// Creates the QApplication and runs every private slot in declaration order, each data-driven slot
// once per row.
QTEST_MAIN(TestReceiveDialog)
#include "test_receive_dialog.moc"
