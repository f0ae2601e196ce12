// SPDX-License-Identifier: GPL-3.0-or-later
#include "receive_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vantorel::ui {

namespace {

// The rates hardware TNCs are usually set to; any other can be typed.
constexpr int CommonBaudRates[] = {1200, 4800, 9600, 19200, 38400, 57600, 115200};

// Upper bound for a typed baud rate; the validator set on the baud rate box accepts whole numbers
// from 1 up to this.
constexpr int MaximumBaudRate = 4000000;

} // namespace

// m_initial keeps the given settings so that settings() can start from them. The constructor
// builds each field from those settings, checks the radio button that matches their kind, and
// connects the signals. It then calls updateFields() once, so the enabled fields and the Start
// button already match the starting values before the dialog is shown.
ReceiveDialog::ReceiveDialog(const ReceiveSettings& settings, QWidget* parent)
    : QDialog(parent)
    , m_initial(settings) {
    setObjectName(QStringLiteral("receiveDialog"));
    setWindowTitle(QStringLiteral("Receive from TNC"));

    m_tcpChoice = new QRadioButton(QStringLiteral("&KISS over TCP"), this);
    m_tcpChoice->setObjectName(QStringLiteral("tcpChoice"));
    m_host = new QLineEdit(settings.host, this);
    m_host->setObjectName(QStringLiteral("hostEdit"));
    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("portEdit"));
    // The range matches quint16 without 0, which is also the range ReceiveSettings::load() accepts
    // for a stored port.
    m_port->setRange(1, 65535);
    m_port->setValue(settings.port);

    m_serialChoice = new QRadioButton(QStringLiteral("&Serial TNC"), this);
    m_serialChoice->setObjectName(QStringLiteral("serialChoice"));
    m_device = new QComboBox(this);
    m_device->setObjectName(QStringLiteral("deviceEdit"));
    m_device->setEditable(true);
    // The box lists the serial ports present now, but it is editable, so setCurrentText below
    // still shows a saved device that is not plugged in.
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        m_device->addItem(port.systemLocation());
    }
    m_device->setCurrentText(settings.device);
    m_baudRate = new QComboBox(this);
    m_baudRate->setObjectName(QStringLiteral("baudRateEdit"));
    m_baudRate->setEditable(true);
    // The validator owns nothing the dialog tracks; settings() and updateFields() still parse the
    // text themselves, because the edit may hold partial input such as an empty string.
    m_baudRate->setValidator(new QIntValidator(1, MaximumBaudRate, m_baudRate));
    for (const int rate : CommonBaudRates) {
        m_baudRate->addItem(QString::number(rate));
    }
    m_baudRate->setCurrentText(QString::number(settings.baudRate));

    m_folder = new QLineEdit(settings.recordingFolder, this);
    m_folder->setObjectName(QStringLiteral("folderEdit"));
    auto* browse = new QPushButton(QStringLiteral("Bro&wse…"), this);
    browse->setObjectName(QStringLiteral("browseButton"));
    // With autoDefault off, giving Browse the focus does not make it the default button, so Enter
    // keeps meaning Start.
    browse->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(m_tcpChoice);
    form->addRow(QStringLiteral("&Host:"), m_host);
    form->addRow(QStringLiteral("&Port:"), m_port);
    form->addRow(m_serialChoice);
    form->addRow(QStringLiteral("&Device:"), m_device);
    form->addRow(QStringLiteral("&Baud rate:"), m_baudRate);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(browse);
    // A row of two widgets gets no label buddy of its own: the folder field
    // takes the label's mnemonic.
    auto* folderLabel = new QLabel(QStringLiteral("&Recordings in:"), this);
    folderLabel->setBuddy(m_folder);
    form->addRow(folderLabel, folderRow);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // The button keeps its Ok role, so the accepted() connection below still fires.
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Start"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);

    (settings.kind == ReceiveSettings::Kind::Serial ? m_serialChoice : m_tcpChoice)
        ->setChecked(true);
    // The two radio buttons share a parent and are auto-exclusive, so choosing Serial unchecks TCP
    // and this one toggled signal covers both. The port spin box is not watched because its value
    // is always in range.
    connect(m_tcpChoice, &QRadioButton::toggled, this, &ReceiveDialog::updateFields);
    connect(m_host, &QLineEdit::textChanged, this, &ReceiveDialog::updateFields);
    connect(m_device, &QComboBox::currentTextChanged, this, &ReceiveDialog::updateFields);
    connect(m_baudRate, &QComboBox::currentTextChanged, this, &ReceiveDialog::updateFields);
    connect(m_folder, &QLineEdit::textChanged, this, &ReceiveDialog::updateFields);
    connect(browse, &QPushButton::clicked, this, &ReceiveDialog::chooseFolder);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The fields start in the state their initial values call for.
    updateFields();
}

ReceiveDialog::~ReceiveDialog() = default;

// Each field the dialog shows overrides the copy of m_initial; host, device and folder are
// trimmed. A baud rate text that does not parse to a positive number keeps the initial rate, so
// "abc" returns m_initial.baudRate.
ReceiveSettings ReceiveDialog::settings() const {
    ReceiveSettings chosen = m_initial;
    chosen.kind =
        m_serialChoice->isChecked() ? ReceiveSettings::Kind::Serial : ReceiveSettings::Kind::Tcp;
    chosen.host = m_host->text().trimmed();
    // The spin box range keeps the value within 1..65535, so the narrowing cast loses nothing.
    chosen.port = static_cast<quint16>(m_port->value());
    chosen.device = m_device->currentText().trimmed();
    bool ok = false;
    const int rate = m_baudRate->currentText().toInt(&ok);
    if (ok && rate > 0) {
        chosen.baudRate = rate;
    }
    chosen.recordingFolder = m_folder->text().trimmed();
    return chosen;
}

// The folder dialog opens at the folder already typed. An empty result means the user cancelled,
// so the field stays as it was. setText emits textChanged, which re-runs updateFields().
void ReceiveDialog::chooseFolder() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Folder for the recordings"), m_folder->text());
    if (!folder.isEmpty()) {
        m_folder->setText(folder);
    }
}

// Only the chosen TNC's fields take input; OK waits until they and the
// folder are filled in.
void ReceiveDialog::updateFields() {
    // Worked example: with Serial checked, device "/dev/ttyUSB0" and an empty baud text, rateOk is
    // false, so Start stays disabled until a number is typed.
    const bool tcp = m_tcpChoice->isChecked();
    m_host->setEnabled(tcp);
    m_port->setEnabled(tcp);
    m_device->setEnabled(!tcp);
    m_baudRate->setEnabled(!tcp);
    bool rateOk = false;
    m_baudRate->currentText().toInt(&rateOk);
    const bool named = tcp ? !m_host->text().trimmed().isEmpty()
                           : !m_device->currentText().trimmed().isEmpty() && rateOk;
    m_buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(named && !m_folder->text().trimmed().isEmpty());
}

// The dialog runs modally on the stack. Its settings are read before it is destroyed at return,
// and any result other than Accepted yields nullopt. The signature matches ReceiveDialogFunction,
// so the function can be swapped for another.
std::optional<ReceiveSettings> showReceiveDialog(QWidget* parent, const ReceiveSettings& initial) {
    ReceiveDialog dialog(initial, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.settings();
}

} // namespace vantorel::ui
