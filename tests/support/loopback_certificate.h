// SPDX-License-Identifier: GPL-3.0-or-later
// A self-signed certificate for 127.0.0.1, made by the openssl command when a
// test runs: no key is ever kept with the sources. It serves a TLS server of
// the test, and a client that is told to trust it as its own CA.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace vantorel::testsupport {

struct LoopbackCertificate {
    QSslCertificate certificate;
    QSslKey key;
    // Why there is none; empty when there is.
    QString error;
};

inline QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Made in dir, good for a day.
inline LoopbackCertificate makeLoopbackCertificate(const QString& dir) {
    LoopbackCertificate made;
    const QString keyPath = QDir(dir).filePath(QStringLiteral("loopback-key.pem"));
    const QString certificatePath = QDir(dir).filePath(QStringLiteral("loopback-cert.pem"));
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // An EC key: made at once, where RSA takes a noticeable while.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                   keyPath, QStringLiteral("-out"), certificatePath});
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        made.error =
            u"openssl: " + openssl.errorString() + u' ' + QString::fromLocal8Bit(openssl.readAll());
        return made;
    }
    made.certificate = QSslCertificate(readAll(certificatePath), QSsl::Pem);
    made.key = QSslKey(readAll(keyPath), QSsl::Ec, QSsl::Pem);
    if (made.certificate.isNull() || made.key.isNull()) {
        made.error = QStringLiteral("openssl made no certificate or key that Qt reads");
    }
    return made;
}

} // namespace vantorel::testsupport
