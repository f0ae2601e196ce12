// The history chart: rows, labels and their thinning, mode and pen, caption,
// and the tooltip of a hovered row.
#include "tests/support/window_fixture.h"
#include "ui/custom_plot.h"
#include "ui/history_chart.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <cmath>

namespace testsupport = vantorel::testsupport;

using vantorel::core::ChannelGroup;
using vantorel::core::TelemetryStore;
using vantorel::ui::HistoryChart;

class TestHistoryChart final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void thinningStep_data();
    void thinningStep();
    void rowLabel_data();
    void rowLabel();
    void drawnRows_data();
    void drawnRows();
    void fewRowsReturnToAutomaticSpacing();
    void modeAndPen();
    void captionAndEmptyGroup();
    void toolTipShowsLabelAndFullValue();

private:
    // count EPS records; record r is stamped timestampOf(r) and has channel 0 = r + 0.125.
    void fillEps(int count);

    std::unique_ptr<TelemetryStore> m_store;
    std::unique_ptr<QWidget> m_host;
    QGroupBox* m_frame = nullptr;
    QCustomPlot* m_plot = nullptr;
    QCheckBox* m_check = nullptr;
    HistoryChart* m_chart = nullptr;
};

void TestHistoryChart::init() {
    m_store = std::make_unique<TelemetryStore>();
    m_store->resetCounts();
    m_host = std::make_unique<QWidget>();
    m_frame = new QGroupBox(m_host.get());
    m_frame->setGeometry(8, 368, 593, 249);
    m_plot = new QCustomPlot(m_frame);
    m_plot->setGeometry(8, 16, 577, 225);
    m_check = new QCheckBox(QStringLiteral("B"), m_frame);
    m_check->setChecked(true);
    m_chart = new HistoryChart(m_frame, m_plot, m_check, *m_store, '.');
    m_host->resize(610, 650);
    m_host->show();
}

void TestHistoryChart::cleanup() {
    m_host.reset();
    m_store.reset();
}

void TestHistoryChart::fillEps(int count) {
    for (int r = 1; r <= count; ++r) {
        vantorel::core::TelemetryRecord* record = m_store->appendRecord(ChannelGroup::Eps);
        record->timestamp = testsupport::timestampOf(r);
        record->values[0] = r + 0.125;
    }
}

void TestHistoryChart::thinningStep_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("step");
    QTest::newRow("0 rows") << 0 << 0;
    QTest::newRow("30 rows") << 30 << 0;
    QTest::newRow("31 rows") << 31 << 1;
    QTest::newRow("44 rows") << 44 << 1;
    QTest::newRow("45 rows, half to even 2") << 45 << 2;
    QTest::newRow("75 rows, half to even 2") << 75 << 2;
    QTest::newRow("76 rows") << 76 << 3;
    QTest::newRow("104 rows") << 104 << 3;
    QTest::newRow("105 rows, half to even 4") << 105 << 4;
    QTest::newRow("135 rows, half to even 4") << 135 << 4;
    QTest::newRow("10000 rows") << 10000 << 333;
}

void TestHistoryChart::thinningStep() {
    QFETCH(int, rows);
    QFETCH(int, step);
    QCOMPARE(HistoryChart::thinningStep(rows), step);
}

void TestHistoryChart::rowLabel_data() {
    QTest::addColumn<QByteArray>("timestamp");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");
    QTest::newRow("characters 12 to 19")
        << QByteArray("2015-07-13 12:34:56 UTC") << 3 << QStringLiteral("12:34:56");
    QTest::newRow("empty timestamp gives the row") << QByteArray() << 17 << QStringLiteral("17");
    QTest::newRow("shorter than 12 gives nothing") << QByteArray("12:34") << 2 << QString();
    QTest::newRow("shorter than 19 gives the rest")
        << QByteArray("2015-07-13 12:3") << 2 << QStringLiteral("12:3");
    QTest::newRow("Latin-1 byte") << QByteArray("2015-07-13 \xb0"
                                                "12:34")
                                  << 1 << QStringLiteral("\u00b012:34");
}

void TestHistoryChart::rowLabel() {
    QFETCH(QByteArray, timestamp);
    QFETCH(int, row);
    QFETCH(QString, label);
    QCOMPARE(HistoryChart::rowLabel(timestamp.toStdString(), row), label);
}

void TestHistoryChart::drawnRows_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("step");
    QTest::newRow("31") << 31 << 1;
    QTest::newRow("45") << 45 << 2;
    QTest::newRow("75") << 75 << 2;
    QTest::newRow("105") << 105 << 4;
    QTest::newRow("135") << 135 << 4;
    QTest::newRow("10000") << 10000 << 333;
}

void TestHistoryChart::drawnRows() {
    QFETCH(int, rows);
    QFETCH(int, step);
    fillEps(rows);
    m_chart->draw(0);

    QCOMPARE(m_chart->rowCount(), rows);
    QVERIFY(!m_chart->isAutomaticSpacing());
    QCOMPARE(m_chart->labelStep(), step);
    const QMap<double, QString> labels = m_chart->axisLabels();
    QCOMPARE(labels.size(), (rows - 1) / step + 1);
    int expectedRow = 1;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it, expectedRow += step) {
        QCOMPARE(it.key(), double(expectedRow));
        QCOMPARE(it.value(),
                 QString::fromStdString(testsupport::timestampOf(expectedRow).substr(11, 8)));
    }
    QCOMPARE(m_chart->rowValue(rows), rows + 0.125);

    // The first label, slanted, reaches left of its tick by its rotated size;
    // the chart does not draw a label that would cross its left edge.
    const QFontMetrics metrics(m_plot->xAxis->tickLabelFont());
    const double reach =
        (metrics.horizontalAdvance(labels.first()) + metrics.height()) / std::sqrt(2.0);
    QVERIFY2(m_plot->xAxis->coordToPixel(1.0) >= reach,
             qPrintable(QStringLiteral("tick 1 at %1, label reaches %2")
                            .arg(m_plot->xAxis->coordToPixel(1.0))
                            .arg(reach)));
}

void TestHistoryChart::fewRowsReturnToAutomaticSpacing() {
    fillEps(45);
    m_chart->draw(0);
    QVERIFY(!m_chart->isAutomaticSpacing());

    m_store->resetCounts();
    fillEps(20);
    m_chart->draw(0);
    QVERIFY(m_chart->isAutomaticSpacing());
    QCOMPARE(m_chart->rowCount(), 20);
    // Automatic spacing keeps neighbouring labels apart but labels row 1 first.
    const QMap<double, QString> labels = m_chart->axisLabels();
    QVERIFY(!labels.isEmpty());
    QCOMPARE(labels.firstKey(), 1.0);
    QVERIFY(labels.size() < 20);
}

void TestHistoryChart::modeAndPen() {
    fillEps(3);
    m_chart->draw(0);
    QVERIFY(m_chart->isBarMode());
    QCOMPARE(m_chart->seriesPenWidth(), 1.0 / 15.0);

    m_check->click();
    m_chart->draw(0);
    QVERIFY(!m_chart->isBarMode());
    QCOMPARE(m_chart->seriesPenWidth(), 2.0);
    QCOMPARE(m_chart->rowCount(), 3);

    m_check->click();
    m_chart->draw(0);
    QVERIFY(m_chart->isBarMode());
    QCOMPARE(m_chart->rowValue(2), 2.125);
}

void TestHistoryChart::captionAndEmptyGroup() {
    fillEps(40);
    m_chart->draw(0);
    QCOMPARE(m_frame->title(), QStringLiteral("BC1 Voltage  [V]"));
    m_chart->draw(8);
    QCOMPARE(m_frame->title(), QStringLiteral("Status CUBE  [ ]"));

    m_chart->draw(31);
    QCOMPARE(m_frame->title(), QStringLiteral("Status  [ ]"));
    QCOMPARE(m_chart->rowCount(), 0);
    QVERIFY(m_chart->axisLabels().isEmpty());
    QVERIFY(m_chart->toolTipAt(m_plot->rect().center()).isEmpty());
}

void TestHistoryChart::toolTipShowsLabelAndFullValue() {
    vantorel::core::TelemetryRecord* record = m_store->appendRecord(ChannelGroup::Radio);
    record->timestamp = "2015-07-13 09:08:07 UTC";
    record->values[22] = 1.23456789012345;
    record = m_store->appendRecord(ChannelGroup::Radio);
    record->values[22] = -0.5;
    m_chart->draw(22);

    const int middle = m_plot->axisRect()->rect().center().y();
    const auto at = [&](double row) {
        return QPoint(static_cast<int>(m_plot->xAxis->coordToPixel(row)), middle);
    };
    QCOMPARE(m_chart->toolTipAt(at(1)), QStringLiteral("09:08:07: 1.23456789012345"));
    QCOMPARE(m_chart->toolTipAt(at(2)), QStringLiteral("2: -0.5"));
    QVERIFY(m_chart->toolTipAt(QPoint(0, 0)).isEmpty());

    // Hovering shows it; away from the rows the chart's own tooltip stays.
    QHelpEvent hover(QEvent::ToolTip, at(1), m_plot->mapToGlobal(at(1)));
    QCoreApplication::sendEvent(m_plot, &hover);
    QCOMPARE(QToolTip::text(), QStringLiteral("09:08:07: 1.23456789012345"));
    m_plot->setToolTip(QStringLiteral("graphical value"));
    QHelpEvent away(QEvent::ToolTip, QPoint(1, 1), m_plot->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(m_plot, &away);
    QCOMPARE(QToolTip::text(), QStringLiteral("graphical value"));
}

QTEST_MAIN(TestHistoryChart)
#include "test_history_chart.moc"
