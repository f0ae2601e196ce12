// SPDX-License-Identifier: GPL-3.0-or-later
#include "history_chart.h"

#include "column_bars.h"
#include "custom_plot.h"
#include "latin1.h"
#include "twips.h"
#include "value_text.h"
#include "window_style.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel::ui {

namespace {

constexpr int LabelPadding = 8;
// The marker stays this many pixels wide however many bars share a pixel.
constexpr double MarkerMinimumPixels = 3.0;
constexpr int MarkerRingPixels = 8;
// Room right of the time span beside the chart, inside the frame's border.
constexpr int TimeSpanRightMargin = 8;
// Room between the end of the record axis and the B box.
constexpr int BoxGap = 2;
// Share of the value range left free above and below a line.
constexpr double LineMarginShare = 0.05;
constexpr auto Separator = u" \u00b7 ";

// Records coming in live redraw the chart at most ten times a second.
constexpr int LiveDrawingIntervalMs = 100;

// The frame, and the chart and the mode box in it, in twips.
constexpr QSize FrameTwips(8895, 3735);
constexpr QRect PlotTwips(120, 240, 8655, 3375);
constexpr QRect BarModeTwips(8280, 3360, 375, 255);

// The range widened to whole steps of the ticks the axis would draw for it,
// so that both ends carry a labelled tick.
QCPRange fitToTicks(const QCPAxis* axis, QCPRange range) {
    for (int i = 0; i < 3; ++i) {
        QVector<double> ticks;
        axis->ticker()->generate(range, axis->parentPlot()->locale(), QLatin1Char('g'),
                                 axis->numberPrecision(), ticks, nullptr, nullptr);
        if (ticks.size() < 2) {
            break;
        }
        const ChartAxis::Range fitted =
            ChartAxis::fitToStep({range.lower, range.upper}, ticks[1] - ticks[0]);
        if (fitted.lower == range.lower && fitted.upper == range.upper) {
            break;
        }
        range = QCPRange(fitted.lower, fitted.upper);
    }
    return range;
}

} // namespace

HistoryChart::HistoryChart(const core::TelemetryStore& store, char decimalSeparator,
                           QWidget* parent)
    : QGroupBox(parent)
    , m_plot(new QCustomPlot(this))
    , m_barModeBox(new QCheckBox(QStringLiteral("B"), this))
    , m_store(store)
    , m_decimalSeparator(decimalSeparator)
    , m_bars(new ColumnBars(m_plot->xAxis, m_plot->yAxis))
    , m_line(m_plot->addGraph())
    , m_ticker(new QCPAxisTickerText)
    , m_markerLayer(nullptr)
    , m_markerBar(nullptr)
    , m_markerLine(nullptr)
    , m_markerRing(nullptr)
    , m_timeSpanLabel(new QLabel(this)) {
    setObjectName(QStringLiteral("chartFrame"));
    setCaptionStyle(this, colourFromBgr(GreyText));
    m_plot->setObjectName(QStringLiteral("chart"));
    m_plot->setToolTip(QStringLiteral("graphical value"));
    keepPlainText(m_plot);
    m_barModeBox->setObjectName(QStringLiteral("barModeCheck"));
    m_barModeBox->setChecked(true);
    // The box is narrow; a tight gap keeps its caption in view.
    m_barModeBox->setStyleSheet(QStringLiteral("QCheckBox { spacing: 1px; }"));
    keepPlainText(m_barModeBox);
    m_barModeBox->raise();
    connect(m_barModeBox, &QCheckBox::clicked, this, [this] { draw(m_channel); });

    m_bars->setWidth(0.8);
    m_bars->setBrush(colourFromBgr(ChartBarFill));
    m_line->setLineStyle(QCPGraph::lsLine);
    m_line->setVisible(false);
    m_ticker->setSubTickCount(0);
    m_plot->xAxis->setTicker(m_ticker);
    m_plot->xAxis->setRange(0.5, 1.5);
    m_plot->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);

    // Wheel and drag act on the record axis only; the value axis keeps the
    // whole history's range, so bars keep their heights while exploring.
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal);
    m_plot->axisRect()->setRangeZoom(Qt::Horizontal);
    connect(m_plot->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
            &HistoryChart::rangeChanged);
    connect(m_plot, &QCustomPlot::mouseDoubleClick, this, [this] {
        // The click that began the double-click chooses nothing.
        m_clickTimer.stop();
        m_pressed = false;
        showAll();
    });
    connect(m_plot, &QCustomPlot::mousePress, this, &HistoryChart::mousePressed);
    connect(m_plot, &QCustomPlot::mouseRelease, this, &HistoryChart::mouseReleased);
    connect(m_plot, &QCustomPlot::beforeReplot, this, &HistoryChart::fitMarkerWidth);

    // The marker has a layer of its own: moving it redraws only that layer,
    // not the thousands of bars below.
    m_plot->addLayer(QStringLiteral("marker"), m_plot->layer(QStringLiteral("main")),
                     QCustomPlot::limAbove);
    m_markerLayer = m_plot->layer(QStringLiteral("marker"));
    m_markerLayer->setMode(QCPLayer::lmBuffered);
    const QColor markerColour = colourFromBgr(ChartMarker);
    m_markerBar = new QCPBars(m_plot->xAxis, m_plot->yAxis);
    m_markerBar->setLayer(m_markerLayer);
    m_markerBar->setBrush(markerColour);
    m_markerBar->setPen(QPen(markerColour.darker(140)));
    m_markerBar->setVisible(false);
    m_markerLine = new QCPItemStraightLine(m_plot);
    m_markerLine->setLayer(m_markerLayer);
    m_markerLine->setPen(QPen(markerColour, 1.0));
    m_markerLine->setVisible(false);
    m_markerRing = new QCPItemTracer(m_plot);
    m_markerRing->setLayer(m_markerLayer);
    m_markerRing->setStyle(QCPItemTracer::tsCircle);
    m_markerRing->setSize(MarkerRingPixels);
    m_markerRing->setPen(QPen(markerColour, 2.0));
    m_markerRing->setVisible(false);

    m_timeSpanLabel->setObjectName(QStringLiteral("timeSpanLabel"));
    m_timeSpanLabel->setTextFormat(Qt::PlainText);
    m_timeSpanLabel->setAutoFillBackground(true);
    keepPlainText(m_timeSpanLabel);
    setTextColour(m_timeSpanLabel, colourFromBgr(GreyText));
    m_timeSpanLabel->hide();

    for (int level = 0; level < 2; ++level) {
        QCPGraph* points = m_plot->addGraph();
        points->setLineStyle(QCPGraph::lsNone);
        const QColor colour = colourFromBgr(level == 0 ? LimitYellowText : LimitRedText);
        points->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 5));
        m_outsidePoints[static_cast<std::size_t>(level)] = points;
    }
    for (int k = 0; k < core::LimitKeyCount; ++k) {
        QCPItemStraightLine* line = new QCPItemStraightLine(m_plot);
        const auto level = core::levelOf(static_cast<core::LimitKey>(k));
        QPen pen(colourFromBgr(level == core::LimitLevel::Red ? LimitRedText : LimitYellowText));
        pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        line->setVisible(false);
        m_limitLines[static_cast<std::size_t>(k)] = line;
    }

    m_plot->installEventFilter(this);

    // A click chooses its record once it is clear that no second click makes
    // it a double-click.
    m_clickTimer.setSingleShot(true);
    connect(&m_clickTimer, &QTimer::timeout, this, [this] { emit recordChosen(m_clickedRow); });

    m_liveTimer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early.
    m_liveTimer.setTimerType(Qt::PreciseTimer);
    m_liveTimer.setInterval(LiveDrawingIntervalMs);
    connect(&m_liveTimer, &QTimer::timeout, this, &HistoryChart::drawLive);
    resize(twipsSize(FrameTwips));
}

HistoryChart::~HistoryChart() = default;

// The chart and the box keep their places in the frame; a larger frame goes
// to the chart, and the box stays at its lower right corner.
void HistoryChart::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    const QSize extra = size() - twipsSize(FrameTwips);
    m_plot->setGeometry(twipsRect(PlotTwips).adjusted(0, 0, extra.width(), extra.height()));
    m_barModeBox->setGeometry(twipsRect(BarModeTwips).translated(extra.width(), extra.height()));
    m_timeSpanLabel->move(width() - TimeSpanRightMargin - m_timeSpanLabel->width(), 0);
}

void HistoryChart::recordsAdded(const GroupSet& groups) {
    m_groupsNotDrawn |= groups;
    if (groups.any() && !m_liveTimer.isActive()) {
        m_liveTimer.start();
    }
}

void HistoryChart::drawPending() {
    if (m_liveTimer.isActive()) {
        m_liveTimer.stop();
        drawLive();
    }
}

void HistoryChart::drawLive() {
    const auto group = static_cast<std::size_t>(core::ChannelCatalogue::groupOf(m_channel));
    if (!m_groupsNotDrawn.test(group)) {
        return;
    }
    m_groupsNotDrawn.reset();
    redraw();
    ++m_liveDrawings;
}

std::string_view HistoryChart::timestampOf(int row) const {
    return m_store.record(core::ChannelCatalogue::groupOf(m_channel), row).timestamp.view();
}

QString HistoryChart::labelOf(int row) const {
    return ChartAxis::labelText(m_rowLabels[static_cast<std::size_t>(row - 1)], row);
}

QString HistoryChart::valueText(int row) const {
    return ui::valueText(m_channel, rowValue(row), m_decimalSeparator);
}

void HistoryChart::draw(int channel) {
    m_channel = channel;
    m_barMode = m_barModeBox->isChecked();
    const int penTwips = m_barMode ? ChartBarPenTwips : ChartLinePenTwips;

    const core::ChannelGroup group = core::ChannelCatalogue::groupOf(channel);
    setTitle(latin1(core::ChannelCatalogue::caption(channel)) + u"  [" +
             latin1(core::ChannelCatalogue::unit(channel)) + u']');

    const int rows = m_store.count(group);
    QVector<double> keys(rows);
    QVector<double> values(rows);
    m_rowLabels.assign(static_cast<std::size_t>(rows), ChartAxis::RowLabel{});
    for (int row = 1; row <= rows; ++row) {
        const core::TelemetryRecord& record = m_store.record(group, row);
        keys[row - 1] = row;
        values[row - 1] = record.values[static_cast<std::size_t>(channel)];
        m_rowLabels[static_cast<std::size_t>(row - 1)] =
            ChartAxis::cutLabel(record.timestamp.view());
    }

    const bool antialiased = rows <= AntialiasedRowLimit;
    QPen pen(colourFromBgr(m_barMode ? ChartBarOutline : ChartLine));
    pen.setWidthF(static_cast<double>(penTwips) / TwipsPerPixel);
    QCPAbstractPlottable* shown = m_barMode ? static_cast<QCPAbstractPlottable*>(m_bars) : m_line;
    QCPAbstractPlottable* hidden = m_barMode ? static_cast<QCPAbstractPlottable*>(m_line) : m_bars;
    if (m_barMode) {
        m_bars->setData(keys, values, true);
        m_line->data()->clear();
    } else {
        m_line->setData(keys, values, true);
        m_bars->data()->clear();
    }
    hidden->setVisible(false);
    shown->setVisible(true);
    // Thousands of bars a pixel wide or less: their outlines would only cost
    // time, the fill alone shows them.
    shown->setPen(m_barMode && !antialiased ? QPen(Qt::NoPen) : pen);
    shown->setAntialiased(antialiased);
    shown->setAntialiasedFill(antialiased);
    placeMarker();
    drawLimits(keys, values);

    if (rows > 0) {
        bool found = false;
        QCPRange range = shown->getValueRange(found);
        if (m_barMode) {
            // Bars stand on 0, and the top of the axis carries a labelled tick.
            range.expand(0.0);
            if (range.size() == 0.0) {
                range.upper = 1.0;
            }
            range = fitToTicks(m_plot->yAxis, range);
        } else {
            // The line's lowest and highest points keep room for the pen.
            if (range.size() == 0.0) {
                range = QCPRange(range.lower - 1.0, range.upper + 1.0);
            }
            const double margin = range.size() * LineMarginShare;
            range = QCPRange(range.lower - margin, range.upper + margin);
        }
        m_plot->yAxis->setRange(range);
    }

    const int step = ChartAxis::thinningStep(rows);
    m_automaticSpacing = step == 0;
    if (step > 0) {
        m_labelStep = step;
    }
    m_adjustingRange = true;
    m_plot->xAxis->setRange(0.5, std::max(rows, 1) + 0.5);
    m_adjustingRange = false;
    if (m_automaticSpacing) {
        // The axis takes what the value labels leave of the chart's width: a
        // layout pass with the new values measures it.
        m_plot->replot(QCustomPlot::rpQueuedRefresh);
    }
    rangeChanged(m_plot->xAxis->range());
    // Every row in view shows the marker too.
    revealMarker();
    m_plot->replot();
}

void HistoryChart::drawLimits(const QVector<double>& keys, const QVector<double>& values) {
    const core::ChannelLimit& limit = m_limits[m_channel];
    std::array<QVector<double>, 2> outsideKeys;
    std::array<QVector<double>, 2> outsideValues;
    if (limit.any()) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const core::LimitCrossing crossing = limit.crossing(values[i]);
            if (crossing.crossed()) {
                const std::size_t level = crossing.level == core::LimitLevel::Red ? 1 : 0;
                outsideKeys[level].push_back(keys[i]);
                outsideValues[level].push_back(values[i]);
            }
        }
    }
    for (std::size_t level = 0; level < 2; ++level) {
        m_outsidePoints[level]->setData(outsideKeys[level], outsideValues[level], true);
    }
    for (int k = 0; k < core::LimitKeyCount; ++k) {
        QCPItemStraightLine* line = m_limitLines[static_cast<std::size_t>(k)];
        const std::optional<double>& threshold = limit[static_cast<core::LimitKey>(k)];
        line->setVisible(threshold.has_value());
        if (threshold) {
            line->point1->setCoords(0, *threshold);
            line->point2->setCoords(1, *threshold);
        }
    }
}

void HistoryChart::setLimits(const core::ChannelLimits& limits) {
    m_limits = limits;
    if (rowCount() > 0) {
        redraw();
    }
}

QVector<double> HistoryChart::rowsOutside(core::LimitLevel level) const {
    QVector<double> rows;
    if (level == core::LimitLevel::None) {
        return rows;
    }
    const QCPGraph* points = m_outsidePoints[level == core::LimitLevel::Red ? 1 : 0];
    for (auto point = points->data()->constBegin(); point != points->data()->constEnd(); ++point) {
        rows.push_back(point->key);
    }
    return rows;
}

QColor HistoryChart::pointColour(core::LimitLevel level) const {
    return m_outsidePoints[level == core::LimitLevel::Red ? 1 : 0]->scatterStyle().brush().color();
}

std::array<std::optional<double>, core::LimitKeyCount> HistoryChart::limitLines() const {
    std::array<std::optional<double>, core::LimitKeyCount> lines;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (m_limitLines[k]->visible()) {
            lines[k] = m_limitLines[k]->point1->coords().y();
        }
    }
    return lines;
}

void HistoryChart::redraw() {
    const QCPRange before = m_plot->xAxis->range();
    const bool allInView = before.lower <= 0.5 && before.upper >= std::max(rowCount(), 1) + 0.5;
    const bool reveal = m_revealMarker;
    draw(m_channel);
    if (!allInView) {
        m_revealMarker = reveal;
        m_plot->xAxis->setRange(before);
        revealMarker();
        m_plot->replot();
    }
}

double HistoryChart::visibleLower() const {
    return m_plot->xAxis->range().lower;
}

double HistoryChart::visibleUpper() const {
    return m_plot->xAxis->range().upper;
}

void HistoryChart::showAll() {
    m_plot->xAxis->setRange(0.5, std::max(rowCount(), 1) + 0.5);
    m_plot->replot();
}

void HistoryChart::rangeChanged(const QCPRange& range) {
    if (m_adjustingRange) {
        return;
    }
    const QCPRange whole(0.5, std::max(rowCount(), 1) + 0.5);
    const double size =
        std::min(std::max(range.size(), std::min(MinimumVisibleRows, whole.size())), whole.size());
    const double lower = std::clamp(range.lower, whole.lower, whole.upper - size);
    if (lower != range.lower || lower + size != range.upper) {
        m_adjustingRange = true;
        m_plot->xAxis->setRange(lower, lower + size);
        m_adjustingRange = false;
    }
    setAxisTicks();
    fitMarkerWidth();

    const auto first = static_cast<int>(std::ceil(m_plot->xAxis->range().lower));
    const auto last = static_cast<int>(std::floor(m_plot->xAxis->range().upper));
    const QString span = rowCount() == 0
                             ? QString()
                             : ChartAxis::timeSpan(timestampOf(std::max(first, 1)),
                                                   timestampOf(std::min(last, rowCount())));
    m_timeSpanLabel->setText(span);
    m_timeSpanLabel->setVisible(!span.isEmpty());
    m_timeSpanLabel->adjustSize();
    m_timeSpanLabel->move(width() - TimeSpanRightMargin - m_timeSpanLabel->width(), 0);
}

void HistoryChart::setAxisTicks() {
    const int rows = rowCount();
    const QCPRange range = m_plot->xAxis->range();
    const int first = std::max(1, static_cast<int>(std::ceil(range.lower)));
    const int last = std::min(rows, static_cast<int>(std::floor(range.upper)));
    const int visible = std::max(0, last - first + 1);
    const QFontMetrics metrics(m_plot->xAxis->tickLabelFont());

    const int step = ChartAxis::thinningStep(visible);
    const bool slanted = step > 0;
    // Thinned labels stand closer than their width; slanted, they stay apart.
    m_plot->xAxis->setTickLabelRotation(slanted ? -45.0 : 0.0);
    int widest = 1;
    if (!slanted) {
        for (int row = first; row <= last; ++row) {
            widest = std::max(widest, metrics.horizontalAdvance(labelOf(row)) + LabelPadding);
        }
    }

    // The axis ends left of the B box, which lies over the chart's lower right
    // corner: no label is drawn under it, an upright one being centred on its
    // tick. The top keeps room for the top value label, which is centred on
    // the axis's upper end and dropped when it would cross the chart's upper
    // edge.
    const int boxLeft = m_barModeBox->geometry().left() - m_plot->geometry().left();
    const int right = m_plot->width() - boxLeft + BoxGap + (slanted ? 0 : widest / 2);
    m_plot->axisRect()->setMinimumMargins(QMargins(0, metrics.height(), right, 0));
    // The width the axis has once the new margins are laid out.
    const QMargins now = m_plot->axisRect()->margins();
    const int axisWidth = m_plot->axisRect()->width() + now.right() - std::max(now.right(), right);
    const double pixelsPerRow = std::max(axisWidth, 1) / std::max(range.size(), 1.0);

    // Enough rows between labels that neighbouring labels do not overlap:
    // slanted ones are a label's height apart across their slant, and stay on
    // rows the whole history's thinning labels.
    int spacing = 1;
    if (slanted) {
        const double room = (metrics.height() + 1) * std::numbers::sqrt2;
        spacing = ChartAxis::labelSpacing(step, room, pixelsPerRow);
        spacing = (spacing + step - 1) / step * step;
    } else if (visible > 0) {
        spacing = ChartAxis::labelSpacing(1, widest, pixelsPerRow);
    }

    // Labels stay on the rows 1, 1 + n, 1 + 2n, … so that a pan moves them
    // with their rows.
    QMap<double, QString> ticks;
    if (visible > 0) {
        for (int row = first + (spacing - (first - 1) % spacing) % spacing; row <= last;
             row += spacing) {
            ticks.insert(row, labelOf(row));
        }
    }
    m_ticker->setTicks(ticks);

    // A slanted label reaches left of its tick by its rotated size, and the
    // chart drops any label that would cross its left edge: the axis keeps
    // room for the first row's label.
    if (slanted && !ticks.isEmpty()) {
        const int extent = metrics.horizontalAdvance(ticks.first()) + metrics.height();
        const int room = static_cast<int>(std::ceil(extent * std::numbers::sqrt2 / 2));
        m_plot->axisRect()->setMinimumMargins(QMargins(room, metrics.height(), right, 0));
    }
}

QMap<double, QString> HistoryChart::axisLabels() const {
    return m_ticker->ticks();
}

double HistoryChart::seriesPenWidth() const {
    return (m_barMode ? m_bars->pen() : m_line->pen()).widthF();
}

double HistoryChart::rowValue(int row) const {
    const auto index = row - 1;
    return m_barMode ? (m_bars->data()->constBegin() + index)->value
                     : (m_line->data()->constBegin() + index)->value;
}

void HistoryChart::setMarker(int position) {
    m_revealMarker = m_revealMarker || position != m_markerPosition;
    m_markerPosition = position;
    placeMarker();
    if (revealMarker()) {
        m_plot->replot();
    } else {
        m_markerLayer->replot();
    }
}

bool HistoryChart::revealMarker() {
    const int row = markedRow();
    if (!m_revealMarker || row == 0) {
        return false;
    }
    m_revealMarker = false;
    const QCPRange range = m_plot->xAxis->range();
    if (row - 0.5 >= range.lower && row + 0.5 <= range.upper) {
        return false;
    }
    // The rows in view move along, as many as before, to end or start at the
    // marked one.
    const double lower = row + 0.5 > range.upper ? row + 0.5 - range.size() : row - 0.5;
    m_plot->xAxis->setRange(lower, lower + range.size());
    return true;
}

int HistoryChart::markedRow() const {
    return m_markerPosition >= 1 && m_markerPosition <= rowCount() ? m_markerPosition : 0;
}

void HistoryChart::placeMarker() {
    const int row = markedRow();
    m_markerBar->setVisible(row > 0 && m_barMode);
    m_markerLine->setVisible(row > 0 && !m_barMode);
    m_markerRing->setVisible(row > 0 && !m_barMode);
    // A ring on a graph without points would complain at every replot.
    m_markerRing->setGraph(row > 0 && !m_barMode ? m_line : nullptr);
    if (row == 0) {
        return;
    }
    if (m_barMode) {
        m_markerBar->setData(QVector<double>{double(row)}, QVector<double>{rowValue(row)}, true);
    } else {
        m_markerLine->point1->setCoords(row, 0.0);
        m_markerLine->point2->setCoords(row, 1.0);
        m_markerRing->setGraphKey(row);
    }
}

void HistoryChart::fitMarkerWidth() {
    const double pixelsPerRow =
        m_plot->axisRect()->width() / std::max(m_plot->xAxis->range().size(), 1.0);
    m_markerBar->setWidth(std::max(m_bars->width(), MarkerMinimumPixels / pixelsPerRow));
}

int HistoryChart::rowAt(QPoint position) const {
    if (rowCount() == 0 || !m_plot->axisRect()->rect().contains(position)) {
        return 0;
    }
    const auto row = static_cast<int>(std::lround(m_plot->xAxis->pixelToCoord(position.x())));
    return row >= 1 && row <= rowCount() ? row : 0;
}

QString HistoryChart::toolTipAt(QPoint position) const {
    const int row = rowAt(position);
    if (row == 0) {
        return {};
    }
    QString text = u"Record " + QString::number(row);
    const std::string_view stamp = timestampOf(row);
    if (!stamp.empty()) {
        text += Separator + shownLatin1(stamp);
    }
    text += Separator + valueText(row);
    const QString unit = latin1(core::ChannelCatalogue::unit(m_channel)).trimmed();
    if (!unit.isEmpty()) {
        text += u' ' + unit;
    }
    return text;
}

QString HistoryChart::timeSpanText() const {
    return m_timeSpanLabel->text();
}

void HistoryChart::mousePressed(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton && event->type() == QEvent::MouseButtonPress;
    m_pressedAt = event->pos();
}

void HistoryChart::mouseReleased(QMouseEvent* event) {
    // A press and release in one place is a click; a drag pans instead.
    if (!m_pressed || event->button() != Qt::LeftButton ||
        (event->pos() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressed = false;
        return;
    }
    m_pressed = false;
    if (const int row = rowAt(event->pos()); row > 0) {
        m_clickedRow = row;
        m_clickTimer.start(QApplication::doubleClickInterval());
    }
}

bool HistoryChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_plot && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, m_plot);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantorel::ui
