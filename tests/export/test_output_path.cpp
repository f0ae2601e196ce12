// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/output_path.h"

#include <QTest>

using vantorel::exports::outputPath;

// Data-driven test of outputPath. In each row the final name loses everything from its first dot
// onward, and then the extension is appended; dots in directory parts stay.
class TestOutputPath final : public QObject {
    Q_OBJECT

private slots:
    void outputPath_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("extension");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("plain name")
            << QByteArray("/data/pass1.kss") << QByteArray(".csv") << QByteArray("/data/pass1.csv");
        QTest::newRow("dot in a directory")
            << QByteArray("/data/run.2/pass1.kss") << QByteArray(".csv")
            << QByteArray("/data/run.2/pass1.csv");
        // The cut is at the first dot of the final name, not the last: "pass1.2015.kss" becomes
        // "pass1.csv", so a middle part is dropped as well.
        QTest::newRow("first dot of the name")
            << QByteArray("/data/pass1.2015.kss") << QByteArray(".csv")
            << QByteArray("/data/pass1.csv");
        // With no dot anywhere, the extension is simply appended to the whole name.
        QTest::newRow("no dot at all")
            << QByteArray("/data/pass1") << QByteArray(".csv") << QByteArray("/data/pass1.csv");
        QTest::newRow("no dot in the name, dots in directories")
            << QByteArray("/data/run.2/pass1") << QByteArray(".csv")
            << QByteArray("/data/run.2/pass1.csv");
        QTest::newRow("current directory")
            << QByteArray("./pass.kss") << QByteArray(".csv") << QByteArray("./pass.csv");
        QTest::newRow("parent directory") << QByteArray("../logs/pass.kss") << QByteArray(".csv")
                                          << QByteArray("../logs/pass.csv");
        QTest::newRow("relative name only")
            << QByteArray("pass.kss") << QByteArray(".csv") << QByteArray("pass.csv");
        // A trailing dot is removed with the empty part after it, so no doubled dot appears.
        QTest::newRow("trailing dot")
            << QByteArray("/data/pass.") << QByteArray(".csv") << QByteArray("/data/pass.csv");
        QTest::newRow("report extension")
            << QByteArray("/data/run.2/pass1.kss") << QByteArray(".tlm")
            << QByteArray("/data/run.2/pass1.tlm");
        // The byte 0xFC is a separate literal because b and e are hex digits that would otherwise
        // extend the escape. The row checks that such bytes pass through unchanged.
        QTest::newRow("8-bit name") << QByteArray("/data/\xFC"
                                                  "ber.kss")
                                    << QByteArray(".csv")
                                    << QByteArray("/data/\xFC"
                                                  "ber.csv");
    }

    void outputPath() {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, extension);
        QFETCH(QByteArray, expected);
        // The columns are QByteArray so that bytes go in and come out as-is through std::string,
        // with no text encoding in between.
        const std::string result =
            vantorel::exports::outputPath(input.toStdString(), extension.toStdString());
        QCOMPARE(QByteArray::fromStdString(result), expected);
    }
};

// QTEST_APPLESS_MAIN creates no application object, which is enough for pure string work.
QTEST_APPLESS_MAIN(TestOutputPath)
#include "test_output_path.moc"
