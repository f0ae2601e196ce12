// SPDX-License-Identifier: GPL-3.0-or-later
// What the SiDS tests of a live session share: status frames that tell by
// their bytes which they are, what a server should get for each, and the
// check of one captured request field by field.
#pragma once

#include "core/sids_submission.h"
#include "core/station_position.h"
#include "tests/support/sids_capturing_server.h"
#include "tools/kiss_log_builder.h"

#include <QByteArray>
#include <QString>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::testsupport {

// Status frames first .. first + count - 1, as a TNC sends them.
inline QByteArray statusFrames(int count, int first = 0) {
    tools::KissLogBuilder log;
    for (int i = first; i < first + count; ++i) {
        log.status(static_cast<std::uint16_t>(40000 + i));
    }
    return QByteArray::fromStdString(log.bytes());
}

// Status frame n as received over the air: no KISS framing, no command byte.
inline std::vector<std::uint8_t> overTheAir(int n) {
    const std::string bytes =
        tools::ax25Header() + tools::statusInformationField(static_cast<std::uint16_t>(40000 + n));
    return {bytes.begin(), bytes.end()};
}

// http://[userInfo@]127.0.0.1:port/path
inline QString loopbackServerUrl(quint16 port, const QString& userInfo = {},
                                 const QString& path = QStringLiteral("/")) {
    QUrl url(QStringLiteral("http://127.0.0.1"));
    url.setPort(port);
    url.setPath(path);
    if (!userInfo.isEmpty()) {
        url.setUserInfo(userInfo);
    }
    return url.toString();
}

// What each submission of a session should say but its frame.
struct ExpectedSubmission {
    std::int64_t noradId = 0;
    std::string source;
    core::StationPosition position;
    std::string version;
    // The session's span: each reception time falls in it.
    qint64 fromMs = 0;
    qint64 toMs = 0;
};

// Request n of a session is status frame n, with the fields expected. A
// failure returns from here: the caller checks QTest::currentTestFailed().
inline void verifySubmission(const CapturedRequest& request, int n,
                             const ExpectedSubmission& expected) {
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.contentType, QByteArray("application/x-www-form-urlencoded"));
    core::SidsSubmission submission;
    std::string error;
    QVERIFY2(core::parseSidsSubmission({}, request.body.toStdString(), submission, error),
             error.c_str());
    QCOMPARE(submission.noradId, expected.noradId);
    QCOMPARE(submission.source, expected.source);
    // In the order received, as received over the air.
    QCOMPARE(submission.frame, overTheAir(n));
    QVERIFY(std::abs(submission.position.latitude - expected.position.latitude) < 1e-4);
    QVERIFY(std::abs(submission.position.longitude - expected.position.longitude) < 1e-4);
    QCOMPARE(submission.version, expected.version);
    const qint64 time = submission.time.time_since_epoch().count();
    QVERIFY(time >= expected.fromMs - 1000 && time <= expected.toMs);
}

} // namespace vantorel::testsupport
