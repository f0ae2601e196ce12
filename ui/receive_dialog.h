// SPDX-License-Identifier: GPL-3.0-or-later
// The "Receive from TNC" dialog: a KISS server (host and port) or a serial TNC
// (device and baud rate), and the folder the recording goes to.
//
// The dialog starts from the settings it is given and hands back what the
// user confirmed; OK is offered only when the chosen TNC is named completely.
// Tests replace the function that shows it, so nothing modal blocks them.
#pragma once

#include "receive_settings.h"

#include <QDialog>

#include <functional>
#include <optional>

class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace vantorel::ui {

class ReceiveDialog final : public QDialog {
    Q_OBJECT

public:
    explicit ReceiveDialog(const ReceiveSettings& settings, QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ReceiveDialog)
    ~ReceiveDialog() override;

    // The settings as the dialog's fields stand.
    ReceiveSettings settings() const;

private:
    void chooseFolder();
    void updateFields();

    ReceiveSettings m_initial;
    QRadioButton* m_tcpChoice = nullptr;
    QRadioButton* m_serialChoice = nullptr;
    QLineEdit* m_host = nullptr;
    QSpinBox* m_port = nullptr;
    QComboBox* m_device = nullptr;
    QComboBox* m_baudRate = nullptr;
    QLineEdit* m_folder = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

// Shows the dialog: the settings confirmed, or nothing when the user cancelled.
using ReceiveDialogFunction =
    std::function<std::optional<ReceiveSettings>(QWidget* parent, const ReceiveSettings& initial)>;

std::optional<ReceiveSettings> showReceiveDialog(QWidget* parent, const ReceiveSettings& initial);

} // namespace vantorel::ui
