// SPDX-License-Identifier: GPL-3.0-or-later
// The plain decimal text and the "0.00" text of a value.
#include "core/number_text.h"

#include <QTest>

#include <cmath>
#include <limits>

using vantorel::core::plainDecimalText;
using vantorel::core::twoDecimalText;

class TestNumberText final : public QObject {
    Q_OBJECT

private slots:
    void plainDecimalText_data();
    void plainDecimalText();
    void twoDecimalText_data();
    void twoDecimalText();
};

// Each row gives a value, the separator character and the exact bytes expected. The output is
// always plain decimal, never an exponent.
void TestNumberText::plainDecimalText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("RX uptime") << 255.99609375 << '.' << QByteArray("255.99609375");
    QTest::newRow("small") << 0.000239 << '.' << QByteArray("0.000239");
    // Whole values print with no separator, and negative zero prints as "0" with no sign.
    QTest::newRow("negative whole") << -64.0 << '.' << QByteArray("-64");
    QTest::newRow("zero") << 0.0 << '.' << QByteArray("0");
    QTest::newRow("negative zero") << -0.0 << '.' << QByteArray("0");
    QTest::newRow("half") << 0.5 << '.' << QByteArray("0.5");
    QTest::newRow("comma") << 4.123 << ',' << QByteArray("4,123");
    QTest::newRow("whole") << 65535.0 << ',' << QByteArray("65535");
    // At most 15 significant digits are kept, so 0.1 + 0.2 (0.30000000000000004) prints as 0.3 and
    // 1/3 prints as fifteen 3s.
    QTest::newRow("15 digits") << 0.1 + 0.2 << '.' << QByteArray("0.3");
    QTest::newRow("third") << 1.0 / 3 << '.' << QByteArray("0.333333333333333");
    QTest::newRow("Doppler") << 1000 * 3.3 / 1023 << '.' << QByteArray("3.2258064516129");
    // The expected text has no fractional part at all, not "10.0".
    QTest::newRow("rounds up a digit") << 9.9999999999999999 << '.' << QByteArray("10");
    // Very small and very large values are written out digit by digit: 1e-20 gives 20 places after
    // the point.
    QTest::newRow("tiny") << 1e-20 << '.' << QByteArray("0.00000000000000000001");
    QTest::newRow("huge") << 1e20 << '.' << QByteArray("100000000000000000000");
    QTest::newRow("huge with digits") << -1.5e17 << '.' << QByteArray("-150000000000000000");
    QTest::newRow("tiny negative") << -2.5e-7 << '.' << QByteArray("-0.00000025");
    QTest::newRow("1e-7") << 1e-7 << '.' << QByteArray("0.0000001");
    QTest::newRow("-0.004") << -0.004 << '.' << QByteArray("-0.004");
    // Digits beyond the 15th are rounded and replaced by zeros: 123456789012345678 becomes
    // 123456789012346 followed by 000.
    QTest::newRow("18 digits cut to 15")
        << 123456789012345678.0 << '.' << QByteArray("123456789012346000");
    // DBL_MAX is about 1.7976931348623157e308. Its 15 rounded digits plus 294 zeros give the 309
    // digits of the integer part.
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << '.'
                                    << QByteArray("179769313486232") + QByteArray(294, '0');
}

void TestNumberText::plainDecimalText() {
    QFETCH(double, value);
    QFETCH(char, separator);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(vantorel::core::plainDecimalText(value, separator)), text);
}

void TestNumberText::twoDecimalText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QByteArray>("text");

    // Halves round away from zero, and the rounding acts on decimal digits rather than the binary
    // value. 2.675 and 1.005 are stored slightly below the half, yet they still give 2.68 and
    // 1.01.
    QTest::newRow("4.125") << 4.125 << '.' << QByteArray("4.13");
    QTest::newRow("4.005") << 4.005 << '.' << QByteArray("4.01");
    QTest::newRow("2.675") << 2.675 << '.' << QByteArray("2.68");
    QTest::newRow("1.005") << 1.005 << '.' << QByteArray("1.01");
    QTest::newRow("-2.675") << -2.675 << '.' << QByteArray("-2.68");
    QTest::newRow("-64") << -64.0 << '.' << QByteArray("-64.00");
    QTest::newRow("65535") << 65535.0 << '.' << QByteArray("65535.00");
    QTest::newRow("3.3") << 3.3 << '.' << QByteArray("3.30");
    QTest::newRow("-50") << -50.0 << '.' << QByteArray("-50.00");
    QTest::newRow("0") << 0.0 << '.' << QByteArray("0.00");
    // A result that rounds to zero drops its minus sign: -0.0, -0.001 and -0.004 all give "0.00",
    // while -0.005 gives "-0.01".
    QTest::newRow("-0") << -0.0 << '.' << QByteArray("0.00");
    QTest::newRow("-0.001") << -0.001 << '.' << QByteArray("0.00");
    QTest::newRow("-0.005") << -0.005 << '.' << QByteArray("-0.01");
    QTest::newRow("0.004999") << 0.004999 << '.' << QByteArray("0.00");
    QTest::newRow("tiny") << 1e-20 << '.' << QByteArray("0.00");
    // The carry moves through every digit: 9.995 gives 10.00 and 99.995 gives 100.00.
    QTest::newRow("carry") << 9.995 << '.' << QByteArray("10.00");
    QTest::newRow("carry below one") << 0.995 << '.' << QByteArray("1.00");
    QTest::newRow("small") << 0.05 << '.' << QByteArray("0.05");
    QTest::newRow("huge") << 1e20 << '.' << QByteArray("100000000000000000000.00");
    // 255.99609375 rounds up to 256, and the chosen separator replaces the point.
    QTest::newRow("comma") << 255.99609375 << ',' << QByteArray("256,00");
    QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << '.' << QByteArray("0.30");
    QTest::newRow("-0.004") << -0.004 << '.' << QByteArray("0.00");
    QTest::newRow("0.005") << 0.005 << '.' << QByteArray("0.01");
    QTest::newRow("99.995") << 99.995 << '.' << QByteArray("100.00");
    QTest::newRow("1e-7") << 1e-7 << '.' << QByteArray("0.00");
    // The same 15-digit cut as the plain text applies, and ".00" is added after it.
    QTest::newRow("18 digits cut to 15")
        << 123456789012345678.0 << '.' << QByteArray("123456789012346000.00");
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << '.'
                                    << QByteArray("179769313486232") + QByteArray(294, '0') + ".00";
}

void TestNumberText::twoDecimalText() {
    QFETCH(double, value);
    QFETCH(char, separator);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(vantorel::core::twoDecimalText(value, separator)), text);
}

// QTEST_APPLESS_MAIN runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestNumberText)
#include "test_number_text.moc"
