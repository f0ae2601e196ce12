// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's bars: drawn as QCPBars draws them while there is room, and as
// filled pixel columns when thousands of bars share a few hundred pixels.
#include "ui/column_bars.h"
#include "ui/custom_plot.h"

#include <QImage>
#include <QTest>

#include <memory>

using vantorel::ui::ColumnBars;

namespace {

constexpr int Width = 600;
constexpr int Height = 300;
const QColor Fill(0x4a, 0x7e, 0xbb);

template <typename Bars>
struct Chart {
    QCustomPlot plot;
    Bars* bars = new Bars(plot.xAxis, plot.yAxis);

    explicit Chart(const QVector<double>& values) {
        QVector<double> keys(values.size());
        for (qsizetype i = 0; i < keys.size(); ++i) {
            keys[i] = static_cast<double>(i + 1);
        }
        bars->setWidth(0.8);
        bars->setBrush(Fill);
        bars->setPen(Qt::NoPen);
        bars->setAntialiased(false);
        bars->setAntialiasedFill(false);
        bars->setData(keys, values, true);
        plot.xAxis->setRange(0.5, static_cast<double>(values.size()) + 0.5);
        plot.yAxis->setRange(0, 110);
    }

    QImage image() { return plot.toPixmap(Width, Height).toImage(); }
};

bool isFill(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == Fill;
}

} // namespace

class TestColumnBars final : public QObject {
    Q_OBJECT

private slots:
    void fewBarsAreDrawnAsBarsAre_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("30 rows") << 30;
        QTest::newRow("500 rows") << 500;
    }

    void fewBarsAreDrawnAsBarsAre() {
        QFETCH(int, rows);
        QVector<double> values(rows);
        for (int i = 0; i < rows; ++i) {
            values[i] = 10.0 + (i * 37) % 90;
        }
        Chart<QCPBars> plain(values);
        Chart<ColumnBars> columns(values);
        QCOMPARE(columns.image(), plain.image());
    }

    // 10,000 bars of height 10 with one spike of 100 in the middle: every pixel
    // column of the data shows the bars, and the spike is not lost between
    // pixel centres.
    void manyBarsFillEveryColumnAndKeepSpikes() {
        QVector<double> values(10000, 10.0);
        values[4999] = 100.0;
        Chart<ColumnBars> columns(values);
        const QImage image = columns.image();
        QCPAxisRect* rect = columns.plot.axisRect();
        // Rows between tick marks, which are drawn over the bars.
        const int lowRow = static_cast<int>(columns.plot.yAxis->coordToPixel(7.3));
        // The axis rectangle's own left edge is the axis line.
        int gaps = 0;
        for (int x = rect->left() + 1; x < rect->right(); ++x) {
            gaps += isFill(image, x, lowRow) ? 0 : 1;
        }
        QCOMPARE(gaps, 0);

        const int spikeRow = static_cast<int>(columns.plot.yAxis->coordToPixel(93.3));
        const int spikeColumn = static_cast<int>(columns.plot.xAxis->coordToPixel(5000.0));
        bool spikeShown = false;
        for (int x = spikeColumn - 1; x <= spikeColumn + 1; ++x) {
            spikeShown = spikeShown || isFill(image, x, spikeRow);
        }
        QVERIFY(spikeShown);
        int tallColumns = 0;
        for (int x = rect->left(); x < rect->right(); ++x) {
            tallColumns += isFill(image, x, spikeRow) ? 1 : 0;
        }
        QCOMPARE(tallColumns, 1);
    }
};

QTEST_MAIN(TestColumnBars)
#include "test_column_bars.moc"
