// SPDX-License-Identifier: GPL-3.0-or-later
// A TCP port on the loopback interface that nothing listens on now.
#pragma once

#include <QHostAddress>
#include <QTcpServer>

namespace vantorel::testsupport {

// 0 when the system gives none.
inline quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace vantorel::testsupport
