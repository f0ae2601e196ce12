// SPDX-License-Identifier: GPL-3.0-or-later
// The hex-dump model: lines kept as 8-bit text, shown as Latin-1, announced to
// the view in batches, intact across its storage blocks.
#include "ui/hex_dump_model.h"

#include <QSignalSpy>
#include <QTest>

#include <string>

using vantorel::ui::HexDumpModel;

class TestHexDumpModel final : public QObject {
    Q_OBJECT

private slots:
    void linesAreLatin1Text();
    void viewLearnsOfLinesInBatches();
    void manyLinesAcrossBlocks();
};

// Bytes are stored unchanged and read back as Latin-1: 0xE9 shows as é. textBytes counts stored
// bytes, 10 here, with the empty line adding none. Only the display role carries text.
void TestHexDumpModel::linesAreLatin1Text() {
    HexDumpModel model;
    model.append(std::string("\xe9t\xe9 | 3 | ", 10));
    model.append("");
    model.announceNewLines();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("\u00e9t\u00e9 | 3 | "));
    QCOMPARE(model.index(1, 0).data().toString(), QString());
    QVERIFY(!model.index(0, 0).data(Qt::EditRole).isValid());
    QCOMPARE(model.textBytes(), 10U);
}

// append alone does not reach the view, so rowCount stays 0 while lineCount is 100.
// announceNewLines then emits one rowsInserted for rows 0 to 99. The second call has nothing new
// and emits nothing.
void TestHexDumpModel::viewLearnsOfLinesInBatches() {
    HexDumpModel model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < 100; ++i) {
        model.append("line");
    }
    QCOMPARE(model.lineCount(), 100);
    QCOMPARE(model.rowCount(), 0);
    model.announceNewLines();
    model.announceNewLines();
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted[0][1].toInt(), 0);
    QCOMPARE(inserted[0][2].toInt(), 99);
    model.append("more");
    model.announceNewLines();
    QCOMPARE(inserted.size(), 2);
    QCOMPARE(inserted[1][1].toInt(), 100);
    QCOMPARE(inserted[1][2].toInt(), 100);
    QCOMPARE(model.rowCount(), 101);
}

// Line lengths vary, with up to 699 repeated letters after the prefix, over 5000 lines. Every line
// must read back byte for byte, and a line index past the end gives an empty view.
void TestHexDumpModel::manyLinesAcrossBlocks() {
    HexDumpModel model;
    auto lineOf = [](int i) {
        return "2015-07-13 12:00:00 UTC | " + std::to_string(i) + " | " +
               std::string(static_cast<std::size_t>(i % 700), 'A' + static_cast<char>(i % 26));
    };
    constexpr int Lines = 5000;
    std::size_t bytes = 0;
    for (int i = 0; i < Lines; ++i) {
        const std::string line = lineOf(i);
        bytes += line.size();
        model.append(line);
    }
    model.announceNewLines();
    QCOMPARE(model.textBytes(), bytes);
    QVERIFY(model.allocatedBytes() >= bytes);
    for (int i = 0; i < Lines; ++i) {
        QCOMPARE(model.line(i), std::string_view(lineOf(i)));
    }
    QCOMPARE(model.index(Lines - 1, 0).data().toString(),
             QString::fromStdString(lineOf(Lines - 1)));
    QVERIFY(model.line(Lines).empty());
}

QTEST_MAIN(TestHexDumpModel)
#include "test_hex_dump_model.moc"
