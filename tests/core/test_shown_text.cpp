// SPDX-License-Identifier: GPL-3.0-or-later
// Text from a log or a TNC as it is shown: control characters as "?", every
// other byte as it is.
#include "core/shown_text.h"

#include <QTest>

#include <string>

using vantorel::core::shownText;

class TestShownText final : public QObject {
    Q_OBJECT

private slots:
    void shown_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("shown");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("a station timestamp")
            << QByteArray("2015-07-13 12:34:56 UTC") << QByteArray("2015-07-13 12:34:56 UTC");
        // Each control byte becomes exactly one '?', so the shown text keeps the length of the
        // input.
        QTest::newRow("line feed") << QByteArray("12:34\n UTC") << QByteArray("12:34? UTC");
        // CR and LF are each replaced separately, giving two '?'.
        QTest::newRow("CR LF at the end") << QByteArray("UTC\r\n") << QByteArray("UTC??");
        // The explicit length 3 keeps the NUL inside the array; built from a plain C string, the
        // array would end at the NUL.
        QTest::newRow("NUL") << QByteArray("a\0b", 3) << QByteArray("a?b");
        // Only the ESC byte is a control; the rest of the terminal sequence is printable and stays
        // as it is.
        QTest::newRow("a terminal's clear screen")
            << QByteArray("\x1B[2JUTC") << QByteArray("?[2JUTC");
        // Tab (0x09) and unit separator (0x1F) are below 0x20, and DEL is 0x7F; all three are
        // replaced.
        QTest::newRow("tab, unit separator, DEL") << QByteArray("\t\x1F\x7F") << QByteArray("???");
        // Latin-1 letters and the bytes above DEL are text, not controls here.
        QTest::newRow("Latin-1 stays")
            << QByteArray("Z\xFCrich \x80\x9B\xA0\xFF") << QByteArray("Z\xFCrich \x80\x9B\xA0\xFF");
    }

    void shown() {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, shown);
        // The string_view is built with an explicit size so that embedded NUL bytes reach
        // shownText.
        QCOMPARE(QByteArray::fromStdString(shownText(std::string_view(text.data(), text.size()))),
                 shown);
    }

    void everyByte() {
        std::string all;
        // Every byte value from 0 to 255 is tested once, at the index equal to its value.
        for (int byte = 0; byte < 256; ++byte) {
            all += static_cast<char>(byte);
        }
        const std::string shown = shownText(all);
        QCOMPARE(shown.size(), all.size());
        for (int byte = 0; byte < 256; ++byte) {
            // The rule under test: bytes below 0x20 and DEL are controls, while 0x80–0x9F and
            // everything else pass through unchanged.
            const bool control = byte < 0x20 || byte == 0x7F;
            QCOMPARE(shown[static_cast<std::size_t>(byte)],
                     control ? '?' : all[static_cast<std::size_t>(byte)]);
        }
    }
};

QTEST_APPLESS_MAIN(TestShownText)
#include "test_shown_text.moc"
