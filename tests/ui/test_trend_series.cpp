// SPDX-License-Identifier: GPL-3.0-or-later
// Where the trend draws its buckets, and where it breaks the band and line
// between passes.
#include "ui/trend_series.h"

#include <QTest>

#include <cmath>

using vantorel::archive::TrendBucket;
namespace ui = vantorel::ui;

Q_DECLARE_METATYPE(std::vector<TrendBucket>)

namespace {

// A pass gap of ten minutes, as archives have by default.
constexpr std::int64_t PassGapMs = 10 * 60 * 1000;

TrendBucket bucket(int index, std::int64_t firstMs, std::int64_t lastMs, double value) {
    return {index, firstMs, lastMs, 1, value - 1, value + 1, value};
}

// "k" for each bucket's key in seconds, "|" for a break.
QString shape(const ui::TrendSeries& series) {
    QStringList points;
    for (qsizetype i = 0; i < series.keys.size(); ++i) {
        points << (std::isnan(series.mean[i]) ? QStringLiteral("|")
                                              : QString::number(series.keys[i]));
    }
    return points.join(u' ');
}

} // namespace

class TestTrendSeries final : public QObject {
    Q_OBJECT

private slots:
    void placementAndGaps_data();
    void placementAndGaps();
    void bandHoldsMinMeanMax();
    void nearestBucket();
};

void TestTrendSeries::placementAndGaps_data() {
    QTest::addColumn<std::vector<TrendBucket>>("buckets");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << std::vector<TrendBucket>{} << QString();
    QTest::newRow("at the middle of its records")
        << std::vector<TrendBucket>{bucket(0, 10'000, 20'000, 1)} << QStringLiteral("15");
    QTest::newRow("neighbours join")
        << std::vector<TrendBucket>{bucket(0, 0, 2'000, 1), bucket(1, 4'000, 6'000, 1)}
        << QStringLiteral("1 5");
    QTest::newRow("empty buckets within a pass join")
        << std::vector<TrendBucket>{bucket(0, 0, 0, 1), bucket(4, 8'000, 8'000, 1)}
        << QStringLiteral("0 8");
    QTest::newRow("empty buckets and a pass gap break")
        << std::vector<TrendBucket>{bucket(0, 0, 60'000, 1),
                                    bucket(9, 3 * 3600'000, 3 * 3600'000 + 60'000, 1)}
        << QStringLiteral("30 | 10830");
    QTest::newRow("passes in neighbouring buckets go on unbroken")
        << std::vector<TrendBucket>{bucket(0, 0, 60'000, 1),
                                    bucket(1, 3 * 3600'000, 3 * 3600'000 + 60'000, 1)}
        << QStringLiteral("30 10830");
    QTest::newRow("a gap of exactly a pass gap joins")
        << std::vector<TrendBucket>{bucket(0, 0, 0, 1), bucket(5, PassGapMs, PassGapMs, 1)}
        << QStringLiteral("0 600");
}

void TestTrendSeries::placementAndGaps() {
    QFETCH(std::vector<TrendBucket>, buckets);
    QFETCH(QString, expected);
    const ui::TrendSeries series = ui::trendSeries(buckets, PassGapMs);
    QCOMPARE(shape(series), expected);
    QCOMPARE(series.min.size(), series.keys.size());
    QCOMPARE(series.max.size(), series.keys.size());
    // Keys only grow, breaks included, as the chart's graphs need.
    QVERIFY(std::is_sorted(series.keys.begin(), series.keys.end()));
}

void TestTrendSeries::bandHoldsMinMeanMax() {
    const std::vector<TrendBucket> buckets{{0, 0, 1'000, 7, 7.1, 7.9, 7.4}};
    const ui::TrendSeries series = ui::trendSeries(buckets, PassGapMs);
    QCOMPARE(series.min, QVector<double>({7.1}));
    QCOMPARE(series.mean, QVector<double>({7.4}));
    QCOMPARE(series.max, QVector<double>({7.9}));
}

void TestTrendSeries::nearestBucket() {
    const std::vector<TrendBucket> buckets{bucket(0, 0, 10'000, 1), bucket(5, 50'000, 60'000, 1)};
    QCOMPARE(ui::nearestBucket(buckets, 5, 1), 0);
    QCOMPARE(ui::nearestBucket(buckets, 11, 2), 0);
    QCOMPARE(ui::nearestBucket(buckets, 48, 3), 1);
    QCOMPARE(ui::nearestBucket(buckets, 30, 3), -1);
    QCOMPARE(ui::nearestBucket({}, 0, 100), -1);
}

QTEST_GUILESS_MAIN(TestTrendSeries)
#include "test_trend_series.moc"
