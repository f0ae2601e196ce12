// SPDX-License-Identifier: GPL-3.0-or-later
#include "trend_chart.h"

#include "core/number_text.h"
#include "core/utc_time.h"
#include "custom_plot.h"
#include "latin1.h"
#include "trend_series.h"
#include "window_style.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace vantorel::ui {
namespace {

const QColor BandColour(0xA8, 0xC0, 0xE0);
const QColor MeanColour(0x1F, 0x5F, 0xBF);
// Alpha 90 of 255 keeps the shading translucent.
const QColor HighlightColour(0xFF, 0xE0, 0x80, 90);
// A wheel turn's answer usually comes sooner: the chart is drawn once, with
// it. A slower one has the old buckets drawn at the new zoom meanwhile.
constexpr int StaleRedrawMs = 50;
// A press that moves further than this is a drag, not a click.
constexpr int ClickSlopPixels = 4;
// A bucket's rectangle is this much wider than the bucket: its records need
// not lie at its middle, and neighbours still close up.
constexpr double BandWidthShare = 1.5;
// Room above and below the values of a chart.
constexpr double ValueMarginShare = 0.08;

// Turns milliseconds since 1970 (UTC) into the core's timestamp text for tooltips.
QString utcText(std::int64_t ms) {
    return QString::fromStdString(
        core::utcTimestampText(core::UtcMilliseconds{std::chrono::milliseconds{ms}}));
}

} // namespace

TrendChart::TrendChart(QWidget* parent)
    : QWidget(parent)
    , m_plot(new QCustomPlot(this)) {
    setObjectName(QStringLiteral("trendChart"));
    m_plot->setObjectName(QStringLiteral("trendPlot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_plot);
    // Dragging and zooming are enabled here; each axis rect limits them to the time axis.
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    m_plot->setNoAntialiasingOnDrag(true);
    m_plot->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    // The filter takes wheel events (see zoom) and tooltip events away from the plot.
    m_plot->installEventFilter(this);
    m_staleRedraw.setSingleShot(true);
    m_staleRedraw.setInterval(StaleRedrawMs);
    connect(&m_staleRedraw, &QTimer::timeout, this,
            [this] { m_plot->replot(QCustomPlot::rpQueuedReplot); });
    // The press point is remembered so a release can tell a click from a drag.
    connect(m_plot, &QCustomPlot::mousePress, this,
            [this](QMouseEvent* event) { m_pressedAt = event->pos(); });
    connect(m_plot, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
        // A release counts as a click when it is close to the press: a press at (100, 50) and a
        // release at (102, 51) are 3 apart, so that is a click. The first slot's time axis is
        // used, since all time axes share one range.
        if ((event->pos() - m_pressedAt).manhattanLength() <= ClickSlopPixels && !m_slots.empty()) {
            emit timeClicked(
                m_slots.front().rect->axis(QCPAxis::atBottom)->pixelToCoord(event->pos().x()));
        }
    });
    // Starting with one chart means m_slots is not empty after construction, which viewFrom,
    // viewTo and zoom rely on.
    setChannels({6});
}

TrendChart::~TrendChart() = default;

void TrendChart::setChannels(const std::vector<int>& channels) {
    // The current view is kept across a rebuild; the first call, from the constructor, has no
    // slots yet and starts at 0..1.
    const double from = m_slots.empty() ? 0 : viewFrom();
    const double to = m_slots.empty() ? 1 : viewTo();
    // Channels beyond MaxTrendSlots are dropped.
    m_channels.assign(channels.begin(),
                      channels.begin() + std::min<std::size_t>(channels.size(), MaxTrendSlots));
    m_plot->clearPlottables();
    m_plot->clearItems();
    // clearItems has already deleted the shades, so their pointers are forgotten here.
    m_highlights.clear();
    m_plot->plotLayout()->clear();
    m_slots.clear();
    // One ticker is shared by all time axes, so setTickFormat's format applies to all of them
    // alike.
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    ticker->setDateTimeSpec(Qt::UTC);
    for (std::size_t i = 0; i < m_channels.size(); ++i) {
        Slot slot;
        slot.channel = m_channels[i];
        slot.rect = new QCPAxisRect(m_plot);
        // Row i, column 0: the charts are stacked top to bottom in channel order.
        m_plot->plotLayout()->addElement(static_cast<int>(i), 0, slot.rect);
        QCPAxis* time = slot.rect->axis(QCPAxis::atBottom);
        QCPAxis* value = slot.rect->axis(QCPAxis::atLeft);
        time->setTicker(ticker);
        // Only the bottom chart labels its time ticks.
        time->setTickLabels(i + 1 == m_channels.size());
        const std::string_view unit = core::ChannelCatalogue::unit(slot.channel);
        // A unit of a single space means there is no unit; otherwise the unit follows the caption
        // in brackets.
        value->setLabel(latin1(core::ChannelCatalogue::caption(slot.channel)) +
                        (unit == " " ? QString() : u" [" + latin1(unit) + u']'));
        // Only the time axis can be dragged or zoomed; the value range is set by showAnswer.
        slot.rect->setRangeDrag(Qt::Horizontal);
        slot.rect->setRangeZoom(Qt::Horizontal);
        slot.band = new QCPFinancial(time, value);
        // A candle's body from min to max, filled without an outline: the
        // painter fills upright rectangles fast, where wide strokes each take
        // a trip through its stroker.
        slot.band->setChartStyle(QCPFinancial::csCandlestick);
        // The width is given in seconds, so bands scale with zoom; showAnswer sets it.
        slot.band->setWidthType(QCPFinancial::wtPlotCoords);
        slot.band->setTwoColored(false);
        slot.band->setPen(Qt::NoPen);
        slot.band->setBrush(BandColour);
        slot.band->setAntialiased(false);
        slot.mean = m_plot->addGraph(time, value);
        slot.mean->setPen(QPen(MeanColour, 1.5));
        // Level 0 is yellow and level 1 is red, the same index that drawLimits and pointsOutside
        // use.
        for (std::size_t level = 0; level < 2; ++level) {
            QCPGraph* dots = m_plot->addGraph(time, value);
            dots->setLineStyle(QCPGraph::lsNone);
            const QColor colour = colourFromBgr(level == 0 ? LimitYellowText : LimitRedText);
            dots->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 6));
            slot.outside[level] = dots;
        }
        // There is one dashed line per limit key, hidden until drawLimits finds a threshold for
        // it.
        for (int k = 0; k < core::LimitKeyCount; ++k) {
            auto* line = new QCPItemStraightLine(m_plot);
            line->setClipAxisRect(slot.rect);
            line->point1->setAxes(time, value);
            line->point2->setAxes(time, value);
            line->point1->setAxisRect(slot.rect);
            line->point2->setAxisRect(slot.rect);
            QPen pen(
                colourFromBgr(core::levelOf(static_cast<core::LimitKey>(k)) == core::LimitLevel::Red
                                  ? LimitRedText
                                  : LimitYellowText));
            pen.setStyle(Qt::DashLine);
            line->setPen(pen);
            line->setVisible(false);
            slot.limitLines[static_cast<std::size_t>(k)] = line;
        }
        // Any change of a time axis, including a drag on any of the charts, goes through
        // rangeChanged.
        connect(time, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this](const QCPRange& range) { rangeChanged(range.lower, range.upper); });
        m_slots.push_back(slot);
        // The call uses the stored copy in m_slots; its buckets are still empty, so only the lines
        // are set.
        drawLimits(m_slots.back());
    }
    // The time axes line up whatever the width of each chart's value labels.
    auto* margins = new QCPMarginGroup(m_plot);
    for (Slot& slot : m_slots) {
        slot.rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    }
    // The kept view and the highlighted spans are applied again to the new axis rects.
    setView(from, to);
    setHighlightedSpans(m_highlightSpans);
}

void TrendChart::setLimits(const core::ChannelLimits& limits) {
    m_limits = limits;
    for (Slot& slot : m_slots) {
        drawLimits(slot);
    }
    m_plot->replot();
}

void TrendChart::drawLimits(Slot& slot) {
    const core::ChannelLimit& limit = m_limits[slot.channel];
    for (int k = 0; k < core::LimitKeyCount; ++k) {
        QCPItemStraightLine* line = slot.limitLines[static_cast<std::size_t>(k)];
        const auto& threshold = limit[static_cast<core::LimitKey>(k)];
        line->setVisible(threshold.has_value());
        if (threshold) {
            // The two points share one value, so the line is horizontal and unbounded across any
            // time range.
            line->point1->setCoords(0, *threshold);
            line->point2->setCoords(1, *threshold);
        }
    }
    std::array<QVector<double>, 2> keys;
    std::array<QVector<double>, 2> values;
    for (const archive::TrendBucket& bucket : slot.buckets) {
        // The worse of the bucket's two ends.
        core::LimitCrossing crossing = limit.crossing(bucket.min);
        double value = bucket.min;
        const core::LimitCrossing high = limit.crossing(bucket.max);
        if (high.level > crossing.level) {
            crossing = high;
            value = bucket.max;
        }
        if (crossing.crossed()) {
            const std::size_t level = crossing.level == core::LimitLevel::Red ? 1 : 0;
            // Key is the midpoint in seconds: a firstTime of 1000 ms and a lastTime of 3000 ms
            // give 2.0.
            keys[level].push_back(
                (static_cast<double>(bucket.firstTime) + static_cast<double>(bucket.lastTime)) /
                2000.0);
            values[level].push_back(value);
        }
    }
    for (std::size_t level = 0; level < 2; ++level) {
        // The data is passed as already sorted, so keys keep the bucket order.
        slot.outside[level]->setData(keys[level], values[level], true);
    }
}

int TrendChart::pointsOutside(int slot, core::LimitLevel level) const {
    // An unknown slot or LimitLevel::None counts as no dots.
    if (slot < 0 || slot >= static_cast<int>(m_slots.size()) || level == core::LimitLevel::None) {
        return 0;
    }
    return m_slots[static_cast<std::size_t>(slot)]
        .outside[level == core::LimitLevel::Red ? 1 : 0]
        ->dataCount();
}

void TrendChart::setView(double from, double to) {
    // The flag makes rangeChanged ignore the signals these setRange calls emit, so no viewChanged
    // is sent.
    m_settingView = true;
    for (Slot& slot : m_slots) {
        slot.rect->axis(QCPAxis::atBottom)->setRange(from, to);
    }
    m_settingView = false;
    setTickFormat();
    m_plot->replot();
}

double TrendChart::viewFrom() const {
    return m_slots.front().rect->axis(QCPAxis::atBottom)->range().lower;
}

double TrendChart::viewTo() const {
    return m_slots.front().rect->axis(QCPAxis::atBottom)->range().upper;
}

int TrendChart::bucketsWanted() const {
    const int width = m_slots.empty() ? 0 : m_slots.front().rect->width();
    // The value is at least 50; before layout the rect width is 0, so the plot's width is used
    // instead.
    return std::max(width > 0 ? width : m_plot->width(), 50);
}

void TrendChart::rangeChanged(double from, double to) {
    // Setting the other axes below emits rangeChanged again; the flag stops that recursion, so
    // viewChanged is sent once.
    if (m_settingView) {
        return;
    }
    m_settingView = true;
    for (Slot& slot : m_slots) {
        QCPAxis* time = slot.rect->axis(QCPAxis::atBottom);
        // Only axes that differ are changed, which avoids needless signals.
        if (time->range().lower != from || time->range().upper != to) {
            time->setRange(from, to);
        }
    }
    m_settingView = false;
    setTickFormat();
    emit viewChanged(from, to);
}

// Dates for months, hours for days, seconds for a pass.
void TrendChart::setTickFormat() {
    if (m_slots.empty()) {
        return;
    }
    const double span = viewTo() - viewFrom();
    // A span over 4 days shows dates, over 6 hours shows month, day and time, and anything shorter
    // shows seconds; for example, a one-day span gives "MM-dd HH:mm".
    const QString format = span > 4 * 86400.0  ? QStringLiteral("yyyy-MM-dd")
                           : span > 6 * 3600.0 ? QStringLiteral("MM-dd HH:mm")
                                               : QStringLiteral("HH:mm:ss");
    for (Slot& slot : m_slots) {
        auto ticker = qSharedPointerDynamicCast<QCPAxisTickerDateTime>(
            slot.rect->axis(QCPAxis::atBottom)->ticker());
        if (ticker) {
            ticker->setDateTimeFormat(format);
        }
    }
}

void TrendChart::showAnswer(const TrendAnswer& answer) {
    const auto index = static_cast<std::size_t>(answer.request.slot);
    // The answer is dropped when the slot has gone or now shows another channel.
    if (index >= m_slots.size() || m_slots[index].channel != answer.request.channel) {
        return;
    }
    Slot& slot = m_slots[index];
    slot.buckets = answer.buckets;
    slot.passGapMs = answer.passGapMs;
    const TrendSeries series = trendSeries(slot.buckets, answer.passGapMs);
    QVector<double> keys;
    QVector<double> means;
    QVector<double> highs;
    QVector<double> lows;
    for (const archive::TrendBucket& bucket : slot.buckets) {
        keys.push_back(
            (static_cast<double>(bucket.firstTime) + static_cast<double>(bucket.lastTime)) /
            2000.0);
        means.push_back(bucket.mean);
        highs.push_back(bucket.max);
        lows.push_back(bucket.min);
    }
    // Opened at the min and closed at the max: the body is the whole spread.
    m_staleRedraw.stop();
    // The arguments are open = low, high = high, low = low and close = high.
    slot.band->setData(keys, lows, highs, lows, highs, true);
    // Band width is 1.5 times the bucket span in seconds. For example, a 600000 ms range with 600
    // points gives 1000 ms per bucket, so the band is 1.5 s wide; max(1, …) keeps the divisor
    // non-zero.
    slot.band->setWidth(BandWidthShare *
                        static_cast<double>(answer.request.range.to - answer.request.range.from) /
                        std::max(1, answer.request.points) / 1000.0);
    slot.mean->setData(series.keys, series.mean, true);
    // A single record per bucket makes the band a line: its dots show them.
    const bool single = std::all_of(slot.buckets.begin(), slot.buckets.end(),
                                    [](const archive::TrendBucket& b) { return b.count == 1; });
    // all_of is true for an empty list, so the emptiness check stops circles from appearing on a
    // chart with no data.
    slot.mean->setScatterStyle(single && !slot.buckets.empty()
                                   ? QCPScatterStyle(QCPScatterStyle::ssCircle, 4)
                                   : QCPScatterStyle(QCPScatterStyle::ssNone));
    drawLimits(slot);
    if (!slot.buckets.empty()) {
        double low = slot.buckets.front().min;
        double high = slot.buckets.front().max;
        for (const archive::TrendBucket& bucket : slot.buckets) {
            low = std::min(low, bucket.min);
            high = std::max(high, bucket.max);
        }
        // The margin is 8% of the spread, or 1.0 for a flat channel. For example, values from 10
        // to 20 give a margin of 0.8, so the axis runs from 9.2 to 20.8.
        const double margin = high > low ? (high - low) * ValueMarginShare : 1.0;
        slot.rect->axis(QCPAxis::atLeft)->setRange(low - margin, high + margin);
    }
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

const std::vector<archive::TrendBucket>& TrendChart::buckets(int slot) const {
    // at throws when the slot is out of range.
    return m_slots.at(static_cast<std::size_t>(slot)).buckets;
}

void TrendChart::setHighlightedSpans(const std::vector<std::pair<double, double>>& spans) {
    m_highlightSpans = spans;
    // QCustomPlot's removeItem deletes each item, so the old shades are gone before new ones are
    // made.
    for (QCPItemRect* highlight : m_highlights) {
        m_plot->removeItem(highlight);
    }
    m_highlights.clear();
    // One shade is made per span in every slot, so all charts show the same spans.
    for (const auto& [from, to] : spans) {
        for (Slot& slot : m_slots) {
            auto* shade = new QCPItemRect(m_plot);
            shade->setClipAxisRect(slot.rect);
            shade->topLeft->setAxes(slot.rect->axis(QCPAxis::atBottom),
                                    slot.rect->axis(QCPAxis::atLeft));
            shade->bottomRight->setAxes(slot.rect->axis(QCPAxis::atBottom),
                                        slot.rect->axis(QCPAxis::atLeft));
            // Whole height of the chart whatever its values.
            shade->topLeft->setTypeY(QCPItemPosition::ptAxisRectRatio);
            shade->bottomRight->setTypeY(QCPItemPosition::ptAxisRectRatio);
            shade->topLeft->setAxisRect(slot.rect);
            shade->bottomRight->setAxisRect(slot.rect);
            shade->topLeft->setCoords(from, 0);
            shade->bottomRight->setCoords(to, 1);
            shade->setPen(Qt::NoPen);
            shade->setBrush(HighlightColour);
            // The background layer keeps the shade behind the bands and lines.
            shade->setLayer(QStringLiteral("background"));
            m_highlights.push_back(shade);
        }
    }
    m_plot->replot(QCustomPlot::rpQueuedReplot);
}

int TrendChart::slotAt(QPoint position) const {
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        // Positions are plot pixels; -1 means the point is outside every chart.
        if (m_slots[i].rect->rect().contains(position)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString TrendChart::toolTipAt(QPoint position) const {
    const int index = slotAt(position);
    if (index < 0) {
        return {};
    }
    const Slot& slot = m_slots[static_cast<std::size_t>(index)];
    QCPAxis* time = slot.rect->axis(QCPAxis::atBottom);
    const double key = time->pixelToCoord(position.x());
    // Within three pixels of a bucket.
    const double slack = std::abs(time->pixelToCoord(position.x() + 3) - key);
    const int nearest = nearestBucket(slot.buckets, key, slack);
    if (nearest < 0) {
        return {};
    }
    const archive::TrendBucket& bucket = slot.buckets[static_cast<std::size_t>(nearest)];
    const auto number = [](double value) {
        return QString::fromStdString(core::plainDecimalText(value));
    };
    const std::string_view unit = core::ChannelCatalogue::unit(slot.channel);
    const QString inUnit = unit == " " ? QString() : u' ' + latin1(unit);
    QString text =
        latin1(core::ChannelCatalogue::caption(slot.channel)) + u'\n' + utcText(bucket.firstTime);
    // A time range is shown only when the bucket spans more than one instant.
    if (bucket.lastTime != bucket.firstTime) {
        text += u" – " + utcText(bucket.lastTime);
    }
    text += u"\nmin " + number(bucket.min) + u" · mean " + number(bucket.mean) + u" · max " +
            number(bucket.max) + inUnit + u"\n" + QString::number(bucket.count) +
            (bucket.count == 1 ? u" record" : u" records");
    return text;
}

// As QCustomPlot zooms for a wheel turn, less its replot of the old buckets.
void TrendChart::zoom(const QWheelEvent& wheel) {
    QCPAxisRect* rect = m_slots.front().rect;
    QCPAxis* time = rect->axis(QCPAxis::atBottom);
    // One notch gives 120, so two notches square the zoom factor; a touchpad's smaller deltas give
    // fractional steps. The zoom is centred on the time under the cursor.
    const double steps = wheel.angleDelta().y() / 120.0;
    time->scaleRange(std::pow(rect->rangeZoomFactor(Qt::Horizontal), steps),
                     time->pixelToCoord(wheel.position().x()));
    // Restarting the timer delays the stale redraw; an answer within 50 ms stops it in showAnswer.
    m_staleRedraw.start();
}

bool TrendChart::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps QCustomPlot from handling the wheel itself.
    if (watched == m_plot && event->type() == QEvent::Wheel && !m_slots.empty()) {
        zoom(*static_cast<QWheelEvent*>(event));
        return true;
    }
    if (watched == m_plot && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        // An empty text also hides a tooltip that is still showing from an earlier bucket.
        if (text.isEmpty()) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(), text, m_plot);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TrendChart::savePng(const QString& path, QString& errorString) {
    // An opaque background: a transparent PNG shows black in some viewers.
    m_plot->setBackground(Qt::white);
    // Width and height of 0 keep the current size, with scale 1, default quality and 96 dots per
    // inch.
    if (!m_plot->savePng(path, 0, 0, 1.0, -1, 96, QCP::ruDotsPerInch)) {
        errorString = QStringLiteral("could not be written");
        return false;
    }
    return true;
}

std::string TrendChart::bucketsCsv() const {
    // Fields are separated by semicolons, each row ends with a semicolon and CRLF, and there is
    // one row per bucket, slot by slot.
    std::string out = "channel;caption;first;last;count;min;mean;max;\r\n";
    for (const Slot& slot : m_slots) {
        for (const archive::TrendBucket& bucket : slot.buckets) {
            const auto iso = [](std::int64_t ms) {
                return core::utcIsoText(core::UtcMilliseconds{std::chrono::milliseconds{ms}});
            };
            out += std::to_string(slot.channel) + ';' +
                   std::string(core::ChannelCatalogue::caption(slot.channel)) + ';' +
                   iso(bucket.firstTime) + ';' + iso(bucket.lastTime) + ';' +
                   std::to_string(bucket.count) + ';' + core::plainDecimalText(bucket.min) + ';' +
                   core::plainDecimalText(bucket.mean) + ';' + core::plainDecimalText(bucket.max) +
                   ";\r\n";
        }
    }
    return out;
}

} // namespace vantorel::ui
