#include "history_chart.h"

#include "column_bars.h"
#include "core/number_text.h"
#include "custom_plot.h"
#include "latin1.h"
#include "twips.h"
#include "window_style.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel::ui {

namespace {

constexpr int LabelPadding = 8;

} // namespace

HistoryChart::HistoryChart(QGroupBox* frame, QCustomPlot* chart, QCheckBox* barMode,
                           const core::TelemetryStore& store, char decimalSeparator)
    : QObject(chart)
    , m_frame(frame)
    , m_chart(chart)
    , m_barModeBox(barMode)
    , m_store(store)
    , m_decimalSeparator(decimalSeparator)
    , m_bars(new ColumnBars(chart->xAxis, chart->yAxis))
    , m_line(chart->addGraph())
    , m_ticker(new QCPAxisTickerText) {
    m_bars->setWidth(0.8);
    m_bars->setBrush(colourFromBgr(ChartBarFill));
    m_line->setLineStyle(QCPGraph::lsLine);
    m_line->setVisible(false);
    m_ticker->setSubTickCount(0);
    m_chart->xAxis->setTicker(m_ticker);
    m_chart->xAxis->setRange(0.5, 1.5);
    m_chart->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    m_chart->installEventFilter(this);
}

int HistoryChart::thinningStep(int rows) {
    if (rows <= 30) {
        return 0;
    }
    const int quotient = rows / 30;
    const int twiceRemainder = 2 * (rows % 30);
    if (twiceRemainder > 30 || (twiceRemainder == 30 && quotient % 2 == 1)) {
        return quotient + 1;
    }
    return quotient;
}

HistoryChart::RowLabel HistoryChart::cutLabel(const std::string& timestamp) {
    RowLabel label;
    if (timestamp.size() > 11) {
        label.size = static_cast<std::int8_t>(timestamp.copy(label.characters.data(), 8, 11));
    } else if (!timestamp.empty()) {
        label.size = 0;
    }
    return label;
}

QString HistoryChart::labelText(const RowLabel& label, int row) {
    if (label.size < 0) {
        return QString::number(row);
    }
    return QString::fromLatin1(label.characters.data(), label.size);
}

QString HistoryChart::rowLabel(const std::string& timestamp, int row) {
    return labelText(cutLabel(timestamp), row);
}

QString HistoryChart::labelOf(int row) const {
    return labelText(m_rowLabels[static_cast<std::size_t>(row - 1)], row);
}

void HistoryChart::draw(int channel) {
    m_barMode = m_barModeBox->isChecked();
    const int penTwips = m_barMode ? ChartBarPenTwips : ChartLinePenTwips;

    const core::ChannelGroup group = core::ChannelCatalogue::groupOf(channel);
    m_frame->setTitle(latin1(core::ChannelCatalogue::caption(channel)) + u"  [" +
                      latin1(core::ChannelCatalogue::unit(channel)) + u']');

    const int rows = m_store.count(group);
    QVector<double> keys(rows);
    QVector<double> values(rows);
    m_rowLabels.assign(static_cast<std::size_t>(rows), RowLabel{});
    for (int row = 1; row <= rows; ++row) {
        const core::TelemetryRecord& record = m_store.record(group, row);
        keys[row - 1] = row;
        values[row - 1] = record.values[static_cast<std::size_t>(channel)];
        m_rowLabels[static_cast<std::size_t>(row - 1)] = cutLabel(record.timestamp);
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

    m_chart->xAxis->setRange(0.5, std::max(rows, 1) + 0.5);
    if (rows > 0) {
        bool found = false;
        QCPRange range = shown->getValueRange(found);
        if (m_barMode) {
            range.expand(0.0);
        }
        if (range.size() == 0.0) {
            range = QCPRange(range.lower - 1.0, range.upper + 1.0);
        }
        const double margin = range.size() * 0.05;
        m_chart->yAxis->setRange(range.lower - (range.lower < 0.0 ? margin : 0.0),
                                 range.upper + margin);
    }
    setAxisTicks(rows);
    m_chart->replot();
}

void HistoryChart::setAxisTicks(int rows) {
    const int step = thinningStep(rows);
    if (step > 0) {
        m_automaticSpacing = false;
        m_labelStep = step;
    } else {
        m_automaticSpacing = true;
    }
    // Thinned labels stand closer than their width; slanted, they stay apart.
    m_chart->xAxis->setTickLabelRotation(m_automaticSpacing ? 0.0 : -45.0);

    int spacing = m_labelStep;
    if (m_automaticSpacing) {
        // Enough rows between labels that neighbouring labels do not overlap.
        const QFontMetrics metrics(m_chart->xAxis->tickLabelFont());
        int widest = 1;
        for (int row = 1; row <= rows; ++row) {
            widest = std::max(widest, metrics.horizontalAdvance(labelOf(row)) + LabelPadding);
        }
        // The axis takes what the value labels leave of the chart's width: a
        // layout pass with the new values measures it.
        m_chart->replot(QCustomPlot::rpQueuedRefresh);
        const int axisWidth = std::max(1, m_chart->axisRect()->width());
        spacing = std::max(1, (rows * widest + axisWidth - 1) / axisWidth);
    }

    QMap<double, QString> ticks;
    for (int row = 1; row <= rows; row += spacing) {
        ticks.insert(row, labelOf(row));
    }
    m_ticker->setTicks(ticks);

    // A slanted label reaches left of its tick by its rotated size, and the
    // chart drops any label that would cross its left edge: the axis keeps
    // room for the first row's label.
    int room = 0;
    if (!m_automaticSpacing && !ticks.isEmpty()) {
        const QFontMetrics metrics(m_chart->xAxis->tickLabelFont());
        const int extent = metrics.horizontalAdvance(ticks.first()) + metrics.height();
        room = static_cast<int>(std::ceil(extent * std::numbers::sqrt2 / 2));
    }
    m_chart->axisRect()->setMinimumMargins(QMargins(room, 0, 0, 0));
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

QString HistoryChart::toolTipAt(QPoint position) const {
    if (m_rowLabels.empty() || !m_chart->axisRect()->rect().contains(position)) {
        return {};
    }
    const auto row = static_cast<int>(std::lround(m_chart->xAxis->pixelToCoord(position.x())));
    if (row < 1 || row > rowCount()) {
        return {};
    }
    const std::string value = core::plainDecimalText(rowValue(row), m_decimalSeparator);
    return labelOf(row) + u": " + latin1(value);
}

bool HistoryChart::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_chart && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, m_chart);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace vantorel::ui
