// SPDX-License-Identifier: GPL-3.0-or-later
#include "receive_settings.h"

#include "live/station_settings.h"

#include <QStandardPaths>

namespace vantorel::ui {

using live::userSettings;

// Only the fields of the chosen kind go into the endpoint; for TCP, the device and baud rate are
// ignored.
std::variant<live::TcpEndpoint, live::SerialEndpoint> ReceiveSettings::endpoint() const {
    if (kind == Kind::Serial) {
        return live::SerialEndpoint{.device = device, .baudRate = baudRate};
    }
    return live::TcpEndpoint{.host = host, .port = port};
}

// Each value starts at its default and is replaced only when the stored value is usable. A kind
// other than "serial" means TCP, an empty host keeps "localhost", a port of 70000 or a non-number
// keeps 8001, and a baud rate that is not positive keeps the default. An empty folder becomes the
// documents location.
ReceiveSettings ReceiveSettings::load() {
    const QSettings settings = userSettings();
    ReceiveSettings loaded;
    if (settings.value(QStringLiteral("receive/kind")).toString() == u"serial") {
        loaded.kind = Kind::Serial;
    }
    const QString host = settings.value(QStringLiteral("receive/host")).toString();
    if (!host.isEmpty()) {
        loaded.host = host;
    }
    bool ok = false;
    const uint port = settings.value(QStringLiteral("receive/port")).toUInt(&ok);
    if (ok && port >= 1 && port <= 65535) {
        loaded.port = static_cast<quint16>(port);
    }
    loaded.device = settings.value(QStringLiteral("receive/device")).toString();
    const int baud = settings.value(QStringLiteral("receive/baudRate")).toInt(&ok);
    if (ok && baud > 0) {
        loaded.baudRate = baud;
    }
    loaded.recordingFolder = settings.value(QStringLiteral("receive/recordingFolder")).toString();
    if (loaded.recordingFolder.isEmpty()) {
        loaded.recordingFolder =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    return loaded;
}

// All six keys are written together, and the kind is written as "serial" or "tcp", the text load()
// compares against.
void ReceiveSettings::save() const {
    QSettings settings = userSettings();
    settings.setValue(QStringLiteral("receive/kind"),
                      kind == Kind::Serial ? QStringLiteral("serial") : QStringLiteral("tcp"));
    settings.setValue(QStringLiteral("receive/host"), host);
    settings.setValue(QStringLiteral("receive/port"), port);
    settings.setValue(QStringLiteral("receive/device"), device);
    settings.setValue(QStringLiteral("receive/baudRate"), baudRate);
    settings.setValue(QStringLiteral("receive/recordingFolder"), recordingFolder);
}

} // namespace vantorel::ui
