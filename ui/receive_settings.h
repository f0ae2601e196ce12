// SPDX-License-Identifier: GPL-3.0-or-later
// What "Receive from TNC…" asks for, remembered between runs: the TNC (a KISS
// server's host and port, or a serial device and its baud rate) and the folder
// the recordings go to.
//
// The answers live in the user's settings file (vantorel.ini in the user's
// configuration folder, beside conf.ini), so the dialog opens with the last
// TNC used. Until a folder has been chosen, recordings go to the documents
// folder.
#pragma once

#include "live/tnc_endpoint.h"

#include <QString>
#include <QtGlobal>

#include <variant>

namespace vantorel::ui {

struct ReceiveSettings {
    enum class Kind { Tcp, Serial };

    static constexpr quint16 DefaultPort = 8001;

    Kind kind = Kind::Tcp;
    QString host = QStringLiteral("localhost");
    quint16 port = DefaultPort;
    QString device;
    qint32 baudRate = live::SerialEndpoint::DefaultBaudRate;
    QString recordingFolder;

    // The TNC these settings name.
    std::variant<live::TcpEndpoint, live::SerialEndpoint> endpoint() const;

    // The remembered settings; the defaults above (the documents folder for
    // the recordings) for whatever was never saved or reads as nonsense.
    static ReceiveSettings load();
    void save() const;
};

} // namespace vantorel::ui
