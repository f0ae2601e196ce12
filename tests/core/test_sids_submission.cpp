// SPDX-License-Identifier: GPL-3.0-or-later
// A SiDS submission written field by field, and read back from bodies and
// query strings as SatNOGS DB and gr-satellites send them.
#include "core/sids_submission.h"

#include <QTest>

#include <clocale>

namespace core = vantorel::core;

namespace {

// Holds latitude before longitude in position and sets a source containing '/'. Azimuth, elevation
// and the downlink frequency stay unset, so they do not appear in SampleForm.
core::SidsSubmission sampleSubmission() {
    core::SidsSubmission submission;
    submission.noradId = 99901;
    submission.source = "QZ9GS/P";
    // The optional from parseUtcIso is dereferenced without a check; this fixed sample time has to
    // parse.
    submission.time = *core::parseUtcIso("2026-11-21T10:12:42.560Z");
    // These five bytes are written as the upper-case hex "82A000FF0A" in the form.
    submission.frame = {0x82, 0xA0, 0x00, 0xFF, 0x0A};
    submission.position = {49.73145, 8.95564};
    submission.version = "1.4.0";
    return submission;
}

QString formOf(const core::SidsSubmission& submission) {
    return QString::fromStdString(core::sidsFormText(submission));
}

// The exact text sidsFormText writes for sampleSubmission, with fields in a fixed order. '/' and
// ':' are percent-encoded, and coordinates have five decimals and a hemisphere letter instead of a
// sign.
const char* const SampleForm =
    "noradID=99901&source=QZ9GS%2FP&timestamp=2026-11-21T10%3A12%3A42.560Z&frame=82A000FF0A"
    "&locator=longLat&longitude=8.95564E&latitude=49.73145N&version=1.4.0";

} // namespace

class TestSidsSubmission final : public QObject {
    Q_OBJECT

private slots:
    void writtenFields_data();
    void writtenFields();
    void writtenTextIsTheSameInEveryLocale();
    void roundTrip();
    void queryOrBody_data();
    void queryOrBody();
    void invalidFields_data();
    void invalidFields();
    void formEncodingEveryByte();
};

void TestSidsSubmission::writtenFields_data() {
    QTest::addColumn<int>("change");
    QTest::addColumn<QString>("form");
    // The change column picks which edits writtenFields makes to the sample: 0 none, 1 southern
    // and western position, 2 optional fields.
    QTest::newRow("north east") << 0 << QString::fromLatin1(SampleForm);
    // The sign becomes the letter and digits are rounded or padded to five places: -33.123456
    // gives 33.12346S and -70.5 gives 70.50000W.
    QTest::newRow("south west")
        << 1
        << QStringLiteral("noradID=99901&source=QZ9GS%2FP&timestamp=2026-11-21T10%3A12%3A42.560Z"
                          "&frame=82A000FF0A&locator=longLat&longitude=70.50000W"
                          "&latitude=33.12346S&version=1.4.0");
    // Optional fields are added after version only when set. The downlink frequency of 436175000.0
    // Hz is written as an integer.
    QTest::newRow("optional fields when known")
        << 2
        << QString::fromLatin1(SampleForm) +
               QStringLiteral("&azimuth=231.5&elevation=12.25&fDown=436175000");
}

void TestSidsSubmission::writtenFields() {
    QFETCH(int, change);
    QFETCH(QString, form);
    core::SidsSubmission submission = sampleSubmission();
    if (change == 1) {
        submission.position = {-33.123456, -70.5};
    } else if (change == 2) {
        submission.azimuth = 231.5;
        submission.elevation = 12.25;
        submission.downlinkHz = 436175000.0;
    }
    QCOMPARE(formOf(submission), form);
}

void TestSidsSubmission::writtenTextIsTheSameInEveryLocale() {
    // The current locale name is copied into a std::string, because the text setlocale returns may
    // be overwritten by the next setlocale call.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // German or French locales use a decimal comma; the test only means something if one of them
    // can be set.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr &&
        std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) {
        QSKIP("no locale with a decimal comma is installed");
    }
    // The form is written under the comma locale. The old locale is restored before QCOMPARE,
    // because a failing QCOMPARE returns at once and would otherwise leave the locale set for
    // later tests.
    const QString form = formOf(sampleSubmission());
    std::setlocale(LC_ALL, before.c_str());
    QCOMPARE(form, QString::fromLatin1(SampleForm));
}

void TestSidsSubmission::roundTrip() {
    core::SidsSubmission written = sampleSubmission();
    // Non-ASCII UTF-8 and the characters & = + % all have form-urlencoding meanings, so they only
    // survive the round trip if they are escaped.
    written.source = "DL0 ÄÖ&=+%";
    written.elevation = -0.5;
    written.downlinkHz = 145825000.0;
    // Pole and date line, the inclusive limits of the coordinate ranges.
    written.position = {-90.0, 180.0};
    core::SidsSubmission read;
    std::string error;
    // The query is empty and the written form is passed as the body.
    QVERIFY2(core::parseSidsSubmission({}, core::sidsFormText(written), read, error),
             error.c_str());
    QCOMPARE(read.noradId, written.noradId);
    QCOMPARE(read.source, written.source);
    QCOMPARE(read.time, written.time);
    QCOMPARE(read.frame, written.frame);
    // Exact double equality holds because these values need no more than the five decimals the
    // form keeps. Azimuth is unset on both sides.
    QCOMPARE(read.position, written.position);
    QCOMPARE(read.version, written.version);
    QCOMPARE(read.azimuth, written.azimuth);
    QCOMPARE(read.elevation, written.elevation);
    QCOMPARE(read.downlinkHz, written.downlinkHz);
}

void TestSidsSubmission::queryOrBody_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("source");
    const QString form = QString::fromLatin1(SampleForm);
    // The expected source column shows which side supplied the field.
    QTest::newRow("body only") << QString() << form << "QZ9GS/P";
    QTest::newRow("query only") << form << QString() << "QZ9GS/P";
    QTest::newRow("both, as gr-satellites sends") << form << form << "QZ9GS/P";
    // When a key appears in both the query and the body, the body's value is used; the other
    // fields still come from the query.
    QTest::newRow("body wins") << form << QStringLiteral("source=DL0ABC") << "DL0ABC";
    // Fields split across query and body are merged. This also shows an unescaped ':' in the time,
    // a time without a fraction, '+'-separated lower-case hex bytes, and no locator or version
    // field, and the parse still succeeds.
    QTest::newRow("split between them")
        << QStringLiteral("noradID=99901&source=A1&timestamp=2026-11-21T10:12:42Z")
        << QStringLiteral("frame=82+a0+00+ff+0a&longitude=8.9E&latitude=49.7N") << "A1";
}

void TestSidsSubmission::queryOrBody() {
    QFETCH(QString, query);
    QFETCH(QString, body);
    QFETCH(QString, source);
    core::SidsSubmission read;
    std::string error;
    QVERIFY2(core::parseSidsSubmission(query.toStdString(), body.toStdString(), read, error),
             error.c_str());
    QCOMPARE(QString::fromStdString(read.source), source);
    // Blanks between hex bytes and lower-case digits give the same frame as the compact upper-case
    // form.
    QCOMPARE(read.frame, (std::vector<std::uint8_t>{0x82, 0xA0, 0x00, 0xFF, 0x0A}));
    QCOMPARE(read.noradId, 99901);
}

// Each row swaps one piece of SampleForm for a broken version and names the exact error message
// expected.
void TestSidsSubmission::invalidFields_data() {
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QString>("error");
    // An empty replacement removes the field, leaving an empty pair in the body.
    QTest::newRow("noradID missing") << "noradID=99901"
                                     << ""
                                     << "noradID is missing";
    QTest::newRow("noradID not an integer") << "noradID=99901"
                                            << "noradID=9990x"
                                            << "noradID is not a positive integer";
    QTest::newRow("noradID negative") << "noradID=99901"
                                      << "noradID=-4"
                                      << "noradID is not a positive integer";
    // Twenty nines exceed the 64-bit unsigned range of about 1.8e19, so overflow is reported as
    // not a positive integer.
    QTest::newRow("noradID beyond 64 bits") << "noradID=99901"
                                            << "noradID=99999999999999999999"
                                            << "noradID is not a positive integer";
    QTest::newRow("source missing") << "source=QZ9GS%2FP"
                                    << ""
                                    << "source is missing";
    // '+' decodes to a space, and a source of only a blank is reported as empty.
    QTest::newRow("source empty") << "source=QZ9GS%2FP"
                                  << "source=+"
                                  << "source is empty";
    QTest::newRow("timestamp not a time") << "timestamp=2026-11-21T10%3A12%3A42.560Z"
                                          << "timestamp=yesterday"
                                          << "timestamp is not an ISO 8601 time in UTC";
    // %2B decodes to '+', so this time carries a +02:00 offset; only UTC times are accepted.
    QTest::newRow("timestamp with an offset") << "timestamp=2026-11-21T10%3A12%3A42.560Z"
                                              << "timestamp=2026-11-21T10:12:42%2B02:00"
                                              << "timestamp is not an ISO 8601 time in UTC";
    QTest::newRow("frame missing") << "frame=82A000FF0A"
                                   << ""
                                   << "frame is missing";
    // Two blanks count as an empty frame, which is a different error from text that is not hex.
    QTest::newRow("frame empty") << "frame=82A000FF0A"
                                 << "frame=++"
                                 << "frame is empty";
    QTest::newRow("frame not hex") << "frame=82A000FF0A"
                                   << "frame=82G0"
                                   << "frame is not hex";
    // An odd number of digits cannot form whole bytes and gets the same "not hex" error.
    QTest::newRow("frame odd digits") << "frame=82A000FF0A"
                                      << "frame=82A"
                                      << "frame is not hex";
    QTest::newRow("locator other") << "locator=longLat"
                                   << "locator=JN49"
                                   << "locator is not longLat";
    QTest::newRow("longitude missing") << "longitude=8.95564E"
                                       << ""
                                       << "longitude is missing";
    QTest::newRow("longitude out of range")
        << "longitude=8.95564E"
        << "longitude=180.5E"
        << "longitude is not a longitude (-180 to 180, or up to 180E or 180W)";
    // A latitude's hemisphere letter on a longitude is rejected.
    QTest::newRow("longitude with a latitude's letter")
        << "longitude=8.95564E"
        << "longitude=8.9N"
        << "longitude is not a longitude (-180 to 180, or up to 180E or 180W)";
    QTest::newRow("latitude missing") << "latitude=49.73145N"
                                      << ""
                                      << "latitude is missing";
    QTest::newRow("latitude out of range")
        << "latitude=49.73145N"
        << "latitude=91S"
        << "latitude is not a latitude (-90 to 90, or up to 90N or 90S)";
    // A minus sign together with a hemisphere letter is rejected, even though the value is in
    // range.
    QTest::newRow("latitude sign and letter")
        << "latitude=49.73145N"
        << "latitude=-49N"
        << "latitude is not a latitude (-90 to 90, or up to 90N or 90S)";
    // A truncated percent escape fails the whole body, not just the field it is in.
    QTest::newRow("bad escape") << "version=1.4.0"
                                << "version=%4"
                                << "the body is not form-urlencoded";
    // An optional field that is present still has to parse.
    QTest::newRow("fDown not a number") << "version=1.4.0"
                                        << "version=1.4.0&fDown=fast"
                                        << "fDown is not a number";
}

void TestSidsSubmission::invalidFields() {
    QFETCH(QString, replace);
    QFETCH(QString, with);
    QFETCH(QString, error);
    QString form = QString::fromLatin1(SampleForm);
    QVERIFY(form.contains(replace));
    form.replace(replace, with);
    // The output is filled beforehand and its source marked, so the check below can show that a
    // failed parse leaves the output unchanged.
    core::SidsSubmission read = sampleSubmission();
    read.source = "untouched";
    std::string reason;
    QVERIFY(!core::parseSidsSubmission({}, form.toStdString(), read, reason));
    QCOMPARE(QString::fromStdString(reason), error);
    QCOMPARE(read.source, std::string("untouched"));
}

void TestSidsSubmission::formEncodingEveryByte() {
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    // Encodes all 256 byte values, so every escape case is covered.
    const std::string encoded = core::formEncoded(everyByte);
    for (const char c : encoded) {
        // The cast to unsigned char keeps bytes above 0x7F valid for isalnum. The allowed set is
        // letters, digits and "-._*+%".
        QVERIFY2(std::isalnum(static_cast<unsigned char>(c)) ||
                     std::string_view("-._*+%").find(c) != std::string_view::npos,
                 "an encoded form holds only safe characters");
    }
    // Decoding the encoded text gives back every byte exactly.
    QCOMPARE(core::formDecoded(encoded), std::optional(everyByte));
    // An escape cut short by the end of the text, or one with non-hex digits, gives no result
    // instead of a partial string.
    QCOMPARE(core::formDecoded("a%2"), std::optional<std::string>());
    QCOMPARE(core::formDecoded("%zz"), std::optional<std::string>());
}

QTEST_GUILESS_MAIN(TestSidsSubmission)
#include "test_sids_submission.moc"
