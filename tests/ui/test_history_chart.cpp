// SPDX-License-Identifier: GPL-3.0-or-later
// The history chart: rows, labels and their thinning, mode and pen, caption,
// value range, and the chart explored: zoom, pan, marker, click, tooltip and
// time span.
#include "tests/support/window_fixture.h"
#include "ui/custom_plot.h"
#include "ui/history_chart.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace testsupport = vantorel::testsupport;

using vantorel::core::ChannelGroup;
using vantorel::core::TelemetryStore;
using vantorel::core::TimestampText;
using vantorel::ui::ChartAxis;
using vantorel::ui::HistoryChart;

class TestHistoryChart final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drawnRows_data();
    void drawnRows();
    void fewRowsReturnToAutomaticSpacing();
    void modeAndPen();
    void captionAndEmptyGroup();
    void toolTipNamesRecordTimeValueAndUnit_data();
    void toolTipNamesRecordTimeValueAndUnit();
    void valueRangeShowsEveryPoint();
    void wheelZoomsRecordAxisAndDoubleClickRestores();
    void dragPansWithinTheRows();
    void zoomedLabelsAreThinnedForTheRowsInView();
    void markerFollowsTheRecord();
    void clickChoosesTheRecord();
    void doubleClickChoosesNoRecord();
    void zoomedChartKeepsTheMarkerInView();
    void labelsNeverOverlap_data();
    void labelsNeverOverlap();

private:
    // count EPS records; record r is stamped timestampOf(r) and has channel 0 = r + 0.125.
    void fillEps(int count);
    QPoint pointOfRow(double row) const;
    void wheel(double row, int steps);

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
    m_chart = new HistoryChart(*m_store, '.', m_host.get());
    m_chart->setGeometry(8, 368, 593, 249);
    m_frame = m_chart;
    m_plot = m_chart->plot();
    m_check = m_chart->barModeBox();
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
        record->timestamp = TimestampText(testsupport::timestampOf(r));
        record->values[0] = r + 0.125;
    }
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
    // Every n-th row, or every k n-th where n rows are too narrow for a label:
    // the labels stand on rows the whole history's spacing labels.
    const QMap<double, QString> labels = m_chart->axisLabels();
    QVERIFY(labels.size() >= 2);
    const int spacing = int(labels.keys()[1] - labels.keys()[0]);
    QCOMPARE(spacing % step, 0);
    QCOMPARE(labels.size(), (rows - 1) / spacing + 1);
    int expectedRow = 1;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it, expectedRow += spacing) {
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

QPoint TestHistoryChart::pointOfRow(double row) const {
    return QPoint(static_cast<int>(m_plot->xAxis->coordToPixel(row)),
                  m_plot->axisRect()->rect().center().y());
}

void TestHistoryChart::wheel(double row, int steps) {
    const QPointF at = pointOfRow(row);
    QWheelEvent event(at, m_plot->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_plot, &event);
}

void TestHistoryChart::toolTipNamesRecordTimeValueAndUnit_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("Radio: the value box's two decimals, unit V")
        << 22 << 1 << QStringLiteral("Record 1 \u00b7 2015-07-13 09:08:07 UTC \u00b7 1.23 V");
    QTest::newRow("no timestamp") << 22 << 2 << QStringLiteral("Record 2 \u00b7 -0.50 V");
    QTest::newRow("EPS: plain decimal text")
        << 0 << 1 << QStringLiteral("Record 1 \u00b7 2015-07-13 12:00:01 UTC \u00b7 7.921 V");
    QTest::newRow("blank unit left out")
        << 8 << 1 << QStringLiteral("Record 1 \u00b7 2015-07-13 12:00:01 UTC \u00b7 1283");
}

void TestHistoryChart::toolTipNamesRecordTimeValueAndUnit() {
    QFETCH(int, channel);
    QFETCH(int, row);
    QFETCH(QString, toolTip);
    vantorel::core::TelemetryRecord* record = m_store->appendRecord(ChannelGroup::Radio);
    record->timestamp = TimestampText("2015-07-13 09:08:07 UTC");
    record->values[22] = 1.23456789012345;
    record = m_store->appendRecord(ChannelGroup::Radio);
    record->values[22] = -0.5;
    record = m_store->appendRecord(ChannelGroup::Eps);
    record->timestamp = TimestampText(testsupport::timestampOf(1));
    record->values[0] = 7.921;
    record->values[8] = 1283;
    m_chart->draw(channel);

    QCOMPARE(m_chart->toolTipAt(pointOfRow(row)), toolTip);
    QVERIFY(m_chart->toolTipAt(QPoint(0, 0)).isEmpty());

    // Hovering shows it; away from the rows the chart's own tooltip stays.
    const QPoint at = pointOfRow(row);
    QHelpEvent hover(QEvent::ToolTip, at, m_plot->mapToGlobal(at));
    QCoreApplication::sendEvent(m_plot, &hover);
    QCOMPARE(QToolTip::text(), toolTip);
    m_plot->setToolTip(QStringLiteral("graphical value"));
    QHelpEvent away(QEvent::ToolTip, QPoint(1, 1), m_plot->mapToGlobal(QPoint(1, 1)));
    QCoreApplication::sendEvent(m_plot, &away);
    QCOMPARE(QToolTip::text(), QStringLiteral("graphical value"));
}

void TestHistoryChart::valueRangeShowsEveryPoint() {
    fillEps(40); // channel 0 runs from 1.125 to 40.125
    m_chart->draw(0);
    m_plot->replot();
    // Bars stand on 0 and the axis ends on a labelled tick.
    const QCPRange bars = m_plot->yAxis->range();
    QCOMPARE(bars.lower, 0.0);
    QVERIFY(bars.upper >= 40.125);
    QVERIFY(!m_plot->yAxis->tickVector().isEmpty());
    QCOMPARE(m_plot->yAxis->tickVector().last(), bars.upper);
    // The top label is drawn: text left of the axis at its upper end.
    const QImage picture = m_plot->toPixmap().toImage();
    const int top = m_plot->axisRect()->top();
    const int left = m_plot->axisRect()->left();
    int inked = 0;
    for (int y = std::max(0, top - 4); y <= top + 4; ++y) {
        for (int x = std::max(0, left - 40); x < left - 6; ++x) {
            inked += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    QVERIFY2(inked > 3, "no label at the top of the value axis");

    m_check->click();
    m_chart->draw(0);
    // The line's lowest and highest points keep a margin for the pen.
    const QCPRange line = m_plot->yAxis->range();
    const double pen = m_chart->seriesPenWidth();
    QVERIFY(m_plot->yAxis->coordToPixel(1.125) - m_plot->yAxis->coordToPixel(line.lower) <= -pen);
    QVERIFY(m_plot->yAxis->coordToPixel(line.upper) - m_plot->yAxis->coordToPixel(40.125) <= -pen);
}

void TestHistoryChart::wheelZoomsRecordAxisAndDoubleClickRestores() {
    fillEps(10000);
    m_chart->draw(0);
    QCOMPARE(m_chart->visibleLower(), 0.5);
    QCOMPARE(m_chart->visibleUpper(), 10000.5);
    const QCPRange values = m_plot->yAxis->range();

    const auto stamp = [](int row) {
        return testsupport::timestampOf(row);
    };
    QCOMPARE(m_chart->timeSpanText(), ChartAxis::timeSpan(stamp(1), stamp(10000)));

    wheel(2500, 3);
    const double lower = m_chart->visibleLower();
    const double upper = m_chart->visibleUpper();
    // Beside the chart: the times of the first and last row in view.
    QCOMPARE(m_chart->timeSpanText(),
             ChartAxis::timeSpan(stamp(static_cast<int>(std::ceil(lower))),
                                 stamp(static_cast<int>(std::floor(upper)))));
    QVERIFY2(upper - lower < 9000, qPrintable(QStringLiteral("%1..%2").arg(lower).arg(upper)));
    // Zoomed about the row under the wheel, along the record axis only.
    QVERIFY(lower < 2500 && upper > 2500);
    QCOMPARE(m_plot->yAxis->range(), values);

    // However far it zooms in, a few rows stay in view; zooming out stops at
    // the whole history.
    wheel(2500, 200);
    QVERIFY(m_chart->visibleUpper() - m_chart->visibleLower() >= HistoryChart::MinimumVisibleRows);
    wheel((m_chart->visibleLower() + m_chart->visibleUpper()) / 2, -400);
    QCOMPARE(m_chart->visibleLower(), 0.5);
    QCOMPARE(m_chart->visibleUpper(), 10000.5);

    wheel(7000, 5);
    QVERIFY(m_chart->visibleUpper() - m_chart->visibleLower() < 9000);
    QTest::mouseDClick(m_plot, Qt::LeftButton, Qt::NoModifier, pointOfRow(7000));
    QCOMPARE(m_chart->visibleLower(), 0.5);
    QCOMPARE(m_chart->visibleUpper(), 10000.5);
}

void TestHistoryChart::dragPansWithinTheRows() {
    fillEps(1000);
    m_chart->draw(0);
    wheel(500, 10);
    const double size = m_chart->visibleUpper() - m_chart->visibleLower();
    const double lower = m_chart->visibleLower();

    // Dragging right shows earlier rows, by the rows dragged over.
    const QPoint from = pointOfRow(m_chart->visibleLower() + size / 2);
    const QPoint to = from + QPoint(40, 0);
    QTest::mousePress(m_plot, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, m_plot->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(m_plot, &move);
    QTest::mouseRelease(m_plot, Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY(m_chart->visibleLower() < lower);
    QCOMPARE(m_chart->visibleUpper() - m_chart->visibleLower(), size);

    // Never beyond the first row.
    for (int i = 0; i < 50; ++i) {
        const QPoint start = pointOfRow(m_chart->visibleLower() + size / 2);
        QTest::mousePress(m_plot, Qt::LeftButton, Qt::NoModifier, start);
        const QPoint end = start + QPoint(300, 0);
        QMouseEvent far(QEvent::MouseMove, end, m_plot->mapToGlobal(end), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_plot, &far);
        QTest::mouseRelease(m_plot, Qt::LeftButton, Qt::NoModifier, end);
    }
    QCOMPARE(m_chart->visibleLower(), 0.5);
    QCOMPARE(m_chart->visibleUpper() - m_chart->visibleLower(), size);
}

void TestHistoryChart::zoomedLabelsAreThinnedForTheRowsInView() {
    fillEps(3000);
    m_chart->draw(0);
    // Every 100th row, or every k 100th where 100 rows are too narrow.
    const QList<double> whole = m_chart->axisLabels().keys();
    QVERIFY(whole.size() >= 2);
    const int wholeSpacing = int(whole[1] - whole[0]);
    QCOMPARE(wholeSpacing % 100, 0);
    QCOMPARE(whole.size(), (3000 - 1) / wholeSpacing + 1);

    wheel(1500, 12);
    const int first = static_cast<int>(std::ceil(m_chart->visibleLower()));
    const int last = static_cast<int>(std::floor(m_chart->visibleUpper()));
    const QMap<double, QString> labels = m_chart->axisLabels();
    QVERIFY(labels.size() >= 2);
    const int expected = ChartAxis::thinningStep(last - first + 1);
    if (expected > 0) {
        QCOMPARE(int(labels.keys()[1] - labels.keys()[0]) % expected, 0);
    }
    // Only rows in view, each with its own label, on the rows 1 + k n.
    const int step = int(labels.keys()[1] - labels.keys()[0]);
    QVERIFY(step < 100);
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        const int row = int(it.key());
        QVERIFY(row >= first && row <= last);
        QCOMPARE((row - 1) % step, 0);
        QCOMPARE(it.value(), QString::fromStdString(testsupport::timestampOf(row).substr(11, 8)));
    }
    // The whole history's spacing is that of its drawing.
    QCOMPARE(m_chart->labelStep(), 100);
}

void TestHistoryChart::markerFollowsTheRecord() {
    fillEps(50);
    m_chart->draw(0);
    m_chart->setMarker(17);
    QCOMPARE(m_chart->markedRow(), 17);
    m_chart->setMarker(51);
    QCOMPARE(m_chart->markedRow(), 0);
    m_chart->setMarker(3);
    // A drawing keeps the marked record, in either mode.
    m_check->click();
    m_chart->draw(0);
    QCOMPARE(m_chart->markedRow(), 3);
    auto* markerLayer = m_plot->layer(QStringLiteral("marker"));
    QVERIFY(markerLayer);
    QCOMPARE(markerLayer->mode(), QCPLayer::lmBuffered);
    QCOMPARE(markerLayer->children().size(), 3);
    int shown = 0;
    for (QCPLayerable* item : markerLayer->children()) {
        shown += item->visible() ? 1 : 0;
    }
    QCOMPARE(shown, 2); // the line and the ring

    m_check->click();
    m_chart->draw(0);
    shown = 0;
    for (QCPLayerable* item : markerLayer->children()) {
        shown += item->visible() ? 1 : 0;
    }
    QCOMPARE(shown, 1); // the highlighted bar
}

void TestHistoryChart::clickChoosesTheRecord() {
    fillEps(200);
    m_chart->draw(0);
    QSignalSpy chosen(m_chart, &HistoryChart::recordChosen);
    QTest::mouseClick(m_plot, Qt::LeftButton, Qt::NoModifier, pointOfRow(57));
    QTRY_COMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first().first().toInt(), 57);

    // Outside the rows nothing is chosen.
    QTest::mouseClick(m_plot, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QCOMPARE(chosen.size(), 1);
}

// A double-click shows the whole history and nothing else: the click it
// starts with chooses no record.
void TestHistoryChart::doubleClickChoosesNoRecord() {
    fillEps(200);
    m_chart->draw(0);
    wheel(100, 5);
    QVERIFY(m_chart->visibleUpper() - m_chart->visibleLower() < 150);
    QSignalSpy chosen(m_chart, &HistoryChart::recordChosen);
    // As the system delivers a double-click: a click, then the second press
    // as a double-click, and its release.
    QTest::mouseClick(m_plot, Qt::LeftButton, Qt::NoModifier, pointOfRow(90));
    QTest::mouseDClick(m_plot, Qt::LeftButton, Qt::NoModifier, pointOfRow(90));
    QTest::mouseRelease(m_plot, Qt::LeftButton, Qt::NoModifier, pointOfRow(90));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QCOMPARE(chosen.size(), 0);
    QCOMPARE(m_chart->visibleLower(), 0.5);
    QCOMPARE(m_chart->visibleUpper(), 200.5);
}

// Zoomed in, a marker moved out of view takes the view with it, and so does
// one on a record that comes in later; a view the user panned away from the
// marker stays where it was put.
void TestHistoryChart::zoomedChartKeepsTheMarkerInView() {
    fillEps(1000);
    m_chart->draw(0);
    wheel(300, 10);
    const double size = m_chart->visibleUpper() - m_chart->visibleLower();
    QVERIFY(size < 500);
    QVERIFY(m_chart->visibleUpper() < 1000);

    m_chart->setMarker(1000);
    QVERIFY2(
        m_chart->visibleLower() < 1000 && m_chart->visibleUpper() > 1000,
        qPrintable(
            QStringLiteral("%1..%2").arg(m_chart->visibleLower()).arg(m_chart->visibleUpper())));
    QCOMPARE(m_chart->visibleUpper() - m_chart->visibleLower(), size);

    // A record not drawn yet: the view follows once it is.
    for (int r = 1001; r <= 1010; ++r) {
        vantorel::core::TelemetryRecord* record = m_store->appendRecord(ChannelGroup::Eps);
        record->timestamp = TimestampText(testsupport::timestampOf(r));
        record->values[0] = r + 0.125;
    }
    m_chart->setMarker(1010);
    m_chart->redraw();
    QVERIFY(m_chart->visibleLower() < 1010 && m_chart->visibleUpper() > 1010);
    QCOMPARE(m_chart->visibleUpper() - m_chart->visibleLower(), size);

    // Panned away by the user, the view stays through a redraw.
    m_plot->xAxis->setRange(100, 100 + size);
    m_chart->redraw();
    QCOMPARE(m_chart->visibleLower(), 100.0);
}

void TestHistoryChart::labelsNeverOverlap_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("zoomSteps");
    QTest::addColumn<bool>("barMode");
    for (const int rows : {12, 31, 45, 200, 10000}) {
        for (const int zoom : {0, 3, 8}) {
            for (const bool bars : {true, false}) {
                QTest::addRow("%d rows, zoom %d, %s", rows, zoom, bars ? "bars" : "line")
                    << rows << zoom << bars;
            }
        }
    }
}

// Neighbouring labels keep apart, upright or slanted, and none lies under the
// B box at the chart's lower right corner.
void TestHistoryChart::labelsNeverOverlap() {
    QFETCH(int, rows);
    QFETCH(int, zoomSteps);
    QFETCH(bool, barMode);
    fillEps(rows);
    m_check->setChecked(barMode);
    m_chart->draw(0);
    if (zoomSteps > 0) {
        wheel(rows * 0.9, zoomSteps);
    }
    m_plot->replot();

    const QMap<double, QString> labels = m_chart->axisLabels();
    QVERIFY(!labels.isEmpty());
    const QFontMetrics metrics(m_plot->xAxis->tickLabelFont());
    const bool slanted = m_plot->xAxis->tickLabelRotation() != 0.0;
    const QRect box = m_check->geometry().translated(-m_plot->pos());
    const int band = m_plot->axisRect()->bottom();
    double previous = -1e9;
    int previousWidth = 0;
    for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
        const double x = m_plot->xAxis->coordToPixel(it.key());
        const int width = metrics.horizontalAdvance(it.value());
        if (previous > -1e9) {
            const double apart = x - previous;
            QVERIFY2(slanted ? apart * std::sqrt(0.5) >= metrics.height()
                             : apart >= (width + previousWidth) / 2.0,
                     qPrintable(QStringLiteral("%1 and %2 px apart").arg(it.value()).arg(apart)));
        }
        previous = x;
        previousWidth = width;
        // The label's extent: centred on its tick upright, reaching left of
        // it when slanted.
        const double reach = (width + metrics.height()) * std::sqrt(0.5);
        const QRectF extent = slanted
                                  ? QRectF(x - reach, band, reach + 2, m_plot->height() - band)
                                  : QRectF(x - width / 2.0, band, width, m_plot->height() - band);
        QVERIFY2(!extent.intersects(box), qPrintable(it.value()));
    }
}

QTEST_MAIN(TestHistoryChart)
#include "test_history_chart.moc"
