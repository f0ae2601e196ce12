// SPDX-License-Identifier: GPL-3.0-or-later
#include "archive_window.h"

#include "export/atomic_file.h"
#include "latin1.h"
#include "live/station_settings.h"
#include "trend_chart.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStandardPaths>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace vantorel::ui {
namespace {

using namespace Qt::StringLiterals;

// The trend asks again at the next turn of the event loop after a wheel turn
// or drag step, so the changes of one event make one question; a burst of
// steps is thinned by the query thread, which runs only the newest question
// waiting. Waiting longer for the burst to end only delayed every answer.
constexpr int ViewSettleMs = 0;
// Room on either side of a pass shown alone, as a share of its length.
constexpr double PassMarginShare = 0.05;
// 24 h × 3600 s × 1000 ms.
constexpr std::int64_t DayMs = 86'400'000;
// Only this many rows are measured when sizing the columns, as the resize precision.
constexpr int MeasuredRows = 40;
// The channels offered: every one the decoder fills.
constexpr int ChartedChannels = core::ChannelCount - 1;

const QString SettingsGroup = QStringLiteral("archiveWindow");

std::int64_t nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// For example, this gives "6 <caption> [<unit>]". A unit of a single space means the channel has
// none, and the brackets are left out.
QString channelText(int channel) {
    const std::string_view unit = core::ChannelCatalogue::unit(channel);
    return QString::number(channel) + u' ' + latin1(core::ChannelCatalogue::caption(channel)) +
           (unit == " " ? QString() : u" [" + latin1(unit) + u']');
}

QDateTime utc(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

} // namespace

// m_queries is a member, so its thread lives exactly as long as this window.
ArchiveWindow::ArchiveWindow(const archive::ArchiveLocation& location,
                             const core::ChannelLimits& limits, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_queries(location)
    , m_limits(limits)
    , m_preset(new QComboBox(this))
    , m_from(new QDateTimeEdit(this))
    , m_to(new QDateTimeEdit(this))
    , m_station(new QLineEdit(this))
    , m_splitter(new QSplitter(Qt::Horizontal, this))
    , m_passTable(new QTableView(m_splitter))
    , m_chart(new TrendChart(m_splitter))
    , m_status(new QLabel(this)) {
    setObjectName(QStringLiteral("archiveWindow"));
    setWindowTitle(u"Archive – " + QString::fromStdString(location.displayText()));

    m_preset->setObjectName(QStringLiteral("rangePreset"));
    // The item order must match Preset, because the index is cast to Preset both here and in
    // loadChoices. "From – to" is Custom.
    m_preset->addItems({QStringLiteral("Last pass"), QStringLiteral("24 h"),
                        QStringLiteral("7 days"), QStringLiteral("30 days"),
                        QStringLiteral("1 year"), QStringLiteral("All"),
                        QStringLiteral("From – to")});
    // Both edits use UTC, so a time set from epoch milliseconds by utc() reads back unchanged in
    // filterRange.
    for (QDateTimeEdit* edit : {m_from, m_to}) {
        edit->setTimeSpec(Qt::UTC);
        edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        edit->setCalendarPopup(true);
    }
    m_from->setObjectName(QStringLiteral("rangeFrom"));
    m_to->setObjectName(QStringLiteral("rangeTo"));
    m_station->setObjectName(QStringLiteral("stationFilter"));
    m_station->setPlaceholderText(QStringLiteral("all stations"));
    m_station->setClearButtonEnabled(true);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Range"), this));
    controls->addWidget(m_preset);
    controls->addWidget(m_from);
    controls->addWidget(new QLabel(QStringLiteral("–"), this));
    controls->addWidget(m_to);
    controls->addWidget(new QLabel(QStringLiteral("Station"), this));
    controls->addWidget(m_station);
    controls->addStretch();

    auto* channels = new QHBoxLayout;
    channels->addWidget(new QLabel(QStringLiteral("Channels"), this));
    for (std::size_t slot = 0; slot < m_channelChoices.size(); ++slot) {
        auto* choice = new QComboBox(this);
        choice->setObjectName(u"trendChannel" + QString::number(slot + 1));
        // Slot 0 has no "—" entry, so the first chart always has a channel. For the other slots,
        // item data -1 means no chart.
        if (slot > 0) {
            choice->addItem(QStringLiteral("—"), -1);
        }
        for (int channel = 0; channel < ChartedChannels; ++channel) {
            choice->addItem(channelText(channel), channel);
        }
        m_channelChoices[slot] = choice;
        channels->addWidget(choice);
    }
    channels->addStretch();
    auto* exportPngButton = new QPushButton(QStringLiteral("Export PNG…"), this);
    exportPngButton->setObjectName(QStringLiteral("exportPngButton"));
    auto* exportCsvButton = new QPushButton(QStringLiteral("Export CSV…"), this);
    exportCsvButton->setObjectName(QStringLiteral("exportCsvButton"));
    channels->addWidget(exportPngButton);
    channels->addWidget(exportCsvButton);

    m_passTable->setObjectName(QStringLiteral("passTable"));
    m_passTable->setModel(&m_passes);
    m_passTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_passTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_passTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_passTable->verticalHeader()->hide();
    m_passTable->verticalHeader()->setDefaultSectionSize(m_passTable->fontMetrics().height() + 6);
    // Sized by the first rows only: measuring every one of thousands of passes
    // on each new list would hold the window up for seconds.
    m_passTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Without this limit, every row of a list with thousands of passes would be measured each time
    // a new list arrives.
    m_passTable->horizontalHeader()->setResizeContentsPrecision(MeasuredRows);
    m_splitter->setObjectName(QStringLiteral("archiveSplitter"));
    m_splitter->addWidget(m_passTable);
    m_splitter->addWidget(m_chart);
    // The chart takes any extra width when the window grows.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({560, 640});
    m_status->setObjectName(QStringLiteral("archiveStatus"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(channels);
    layout->addWidget(m_splitter, 1);
    layout->addWidget(m_status);

    m_chart->setLimits(m_limits);
    m_viewTimer.setSingleShot(true);
    m_viewTimer.setInterval(ViewSettleMs);
    connect(&m_viewTimer, &QTimer::timeout, this, &ArchiveWindow::askTrends);
    connect(m_chart, &TrendChart::viewChanged, this, &ArchiveWindow::viewChanged);
    connect(m_chart, &TrendChart::timeClicked, this, &ArchiveWindow::timeClicked);
    // Trend answers go straight to the chart. Only pass answers pass through the window.
    connect(&m_queries, &ArchiveQueries::trendReady, m_chart, &TrendChart::showAnswer);
    connect(&m_queries, &ArchiveQueries::passesReady, this, &ArchiveWindow::passesArrived);
    connect(&m_queries, &ArchiveQueries::logReady, this, &ArchiveWindow::passOpened);
    connect(&m_queries, &ArchiveQueries::failed, m_status, &QLabel::setText);
    connect(m_passTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ArchiveWindow::selectionChanged);
    connect(m_passTable, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { openPass(index.row()); });
    // activated fires only on user choices, so the setCurrentIndex calls in this file never
    // re-apply a preset.
    connect(m_preset, &QComboBox::activated, this,
            [this](int index) { applyPreset(static_cast<Preset>(index)); });
    for (QDateTimeEdit* edit : {m_from, m_to}) {
        // dateTimeChanged also fires on programmatic changes. m_settingRange blocks those, so only
        // the user's edits switch the preset to Custom.
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, [this] {
            if (m_settingRange) {
                return;
            }
            m_preset->setCurrentIndex(static_cast<int>(Preset::Custom));
            const archive::TimeRange range = filterRange();
            // An empty range moves nothing and asks nothing.
            if (!range.empty()) {
                m_chart->setView(static_cast<double>(range.from) / 1000.0,
                                 static_cast<double>(range.to) / 1000.0);
                askPasses();
                askTrends();
            }
        });
    }
    connect(m_station, &QLineEdit::editingFinished, this, &ArchiveWindow::askPasses);
    for (QComboBox* choice : m_channelChoices) {
        connect(choice, &QComboBox::activated, this, &ArchiveWindow::channelChoiceChanged);
    }
    connect(exportPngButton, &QPushButton::clicked, this, &ArchiveWindow::chooseExportPng);
    connect(exportCsvButton, &QPushButton::clicked, this, &ArchiveWindow::chooseExportCsv);

    resize(1100, 600);
    // Called last, so every connection is in place before it asks the first questions.
    loadChoices();
}

ArchiveWindow::~ArchiveWindow() = default;

void ArchiveWindow::closeEvent(QCloseEvent* event) {
    saveChoices();
    QWidget::closeEvent(event);
}

void ArchiveWindow::loadChoices() {
    QSettings settings = live::userSettings();
    settings.beginGroup(SettingsGroup);
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    m_splitter->restoreState(settings.value(QStringLiteral("splitter")).toByteArray());
    m_station->setText(settings.value(QStringLiteral("station")).toString());
    std::vector<int> channels;
    for (const QVariant& channel : settings.value(QStringLiteral("channels")).toList()) {
        const int number = channel.toInt();
        // Saved channels outside the charted ones are dropped, and at most MaxTrendSlots are kept.
        // For example, a saved list of 3, 99, 5 gives 3, 5.
        if (number >= 0 && number < ChartedChannels && channels.size() < MaxTrendSlots) {
            channels.push_back(number);
        }
    }
    // Custom and any out-of-range index fall back to All, since no from/to range is restored.
    const int preset = settings.value(QStringLiteral("preset"), int(Preset::All)).toInt();
    settings.endGroup();
    // If no valid channel was saved, channel 6 is charted alone.
    setChannels(channels.empty() ? std::vector<int>{6} : channels);
    applyPreset(preset >= 0 && preset < int(Preset::Custom) ? static_cast<Preset>(preset)
                                                            : Preset::All);
}

void ArchiveWindow::saveChoices() const {
    QSettings settings = live::userSettings();
    settings.beginGroup(SettingsGroup);
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("splitter"), m_splitter->saveState());
    settings.setValue(QStringLiteral("station"), m_station->text());
    QVariantList channels;
    // The channels saved are the ones the chart holds, so restoring them gives the same slots.
    for (const int channel : m_chart->channels()) {
        channels << channel;
    }
    settings.setValue(QStringLiteral("channels"), channels);
    settings.setValue(QStringLiteral("preset"), m_preset->currentIndex());
    settings.endGroup();
}

// The pass list is asked again so its violation counts follow the new limits.
void ArchiveWindow::setLimits(const core::ChannelLimits& limits) {
    m_limits = limits;
    m_chart->setLimits(limits);
    askPasses();
}

void ArchiveWindow::setChannels(const std::vector<int>& channels) {
    for (std::size_t slot = 0; slot < m_channelChoices.size(); ++slot) {
        QComboBox* choice = m_channelChoices[slot];
        // findData(-1) picks the "—" entry for a slot past the end of channels.
        choice->setCurrentIndex(choice->findData(slot < channels.size() ? channels[slot] : -1));
    }
    m_chart->setChannels(channels);
    // Cleared so slots no longer charted keep no stale request. askTrends then refills the slots
    // that are charted.
    m_lastRequests = {};
    askTrends();
}

// Gaps close up. For example, if slot 0 and slot 2 are chosen, slot 2's channel moves to slot 1
// when setChannels resets the combos.
void ArchiveWindow::channelChoiceChanged() {
    std::vector<int> channels;
    for (QComboBox* choice : m_channelChoices) {
        if (const int channel = choice->currentData().toInt(); channel >= 0) {
            channels.push_back(channel);
        }
    }
    setChannels(channels);
}

archive::TimeRange ArchiveWindow::filterRange() const {
    return {m_from->dateTime().toMSecsSinceEpoch(), m_to->dateTime().toMSecsSinceEpoch()};
}

// Day, Week, Month and Year set a fixed span ending now. LastPass and All must wait for the passes
// first. Custom keeps the range as it stands.
void ArchiveWindow::applyPreset(Preset preset) {
    m_preset->setCurrentIndex(static_cast<int>(preset));
    std::int64_t span = 0;
    switch (preset) {
    case Preset::Day:
        span = DayMs;
        break;
    case Preset::Week:
        span = 7 * DayMs;
        break;
    case Preset::Month:
        span = 30 * DayMs;
        break;
    case Preset::Year:
        span = 365 * DayMs;
        break;
    // Asks for every pass of every station over all time. passesArrived then derives the range
    // from that answer.
    case Preset::LastPass:
    case Preset::All:
        // Its range is known once the passes are.
        m_presetWaiting = preset;
        m_queries.askPasses(
            {{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()},
             std::nullopt,
             m_limits});
        return;
    case Preset::Custom:
        return;
    }
    // A fixed span needs no pass answer, so any earlier wait is cancelled and its answer will be
    // shown as an ordinary list.
    m_presetWaiting.reset();
    const std::int64_t to = nowMs();
    {
        // Stops the dateTimeChanged handler from turning this into Custom and asking twice.
        m_settingRange = true;
        m_from->setDateTime(utc(to - span));
        m_to->setDateTime(utc(to));
        m_settingRange = false;
    }
    m_chart->setView(static_cast<double>(to - span) / 1000.0, static_cast<double>(to) / 1000.0);
    askPasses();
    askTrends();
}

void ArchiveWindow::askPasses() {
    // While a whole-archive question is pending, the edits do not yet hold the range. The filter
    // is therefore set aside and the whole-archive question asked again.
    if (m_presetWaiting) {
        applyPreset(*m_presetWaiting);
        return;
    }
    // A blank filter becomes nullopt, meaning all stations.
    const QString station = m_station->text().trimmed();
    m_queries.askPasses({filterRange(),
                         station.isEmpty() ? std::nullopt : std::optional(station.toStdString()),
                         m_limits});
}

void ArchiveWindow::passesArrived(const PassesAnswer& answer) {
    const QString station = m_station->text().trimmed();
    // While a preset waits, this answer is the whole-archive one, and it sets the range rather
    // than being listed straight away.
    if (m_presetWaiting) {
        const Preset preset = *m_presetWaiting;
        m_presetWaiting.reset();
        std::int64_t from = 0;
        std::int64_t to = 0;
        if (!answer.passes.empty()) {
            // Newest first.
            const archive::PassInfo& newest = answer.passes.front();
            // LastPass spans only the newest pass. All runs from the oldest pass, which is last in
            // the list. The +1, as in openPass, keeps the newest frame's own time inside the
            // range.
            from = preset == Preset::LastPass ? newest.firstTime : answer.passes.back().firstTime;
            to = newest.lastTime + 1;
        } else {
            // An archive with no passes shows the last day.
            to = nowMs();
            from = to - DayMs;
        }
        // The margin is 5% of the span on each side, and at least 1000 ms. For example, a
        // 10-minute span gets 30 000 ms each side, while a 10 s pass gets 1000 ms rather than 500.
        const auto margin = std::max<std::int64_t>(
            1000, static_cast<std::int64_t>(static_cast<double>(to - from) * PassMarginShare));
        from -= margin;
        to += margin;
        m_settingRange = true;
        m_from->setDateTime(utc(from));
        m_to->setDateTime(utc(to));
        m_settingRange = false;
        m_chart->setView(static_cast<double>(from) / 1000.0, static_cast<double>(to) / 1000.0);
        askTrends();
        // With a station filter, or for LastPass, the whole-archive answer is not the list to
        // show, so the list is asked again over the new range. For All with no filter, the same
        // passes fall inside the range, so this answer is shown as it is.
        if (!station.isEmpty() || preset == Preset::LastPass) {
            // The list follows the filter, as for every other range.
            askPasses();
            return;
        }
    }
    // The selection is of passes, kept by their start across a new list.
    std::vector<std::int64_t> selected;
    // Each pass is remembered by its first time, which is matched against every row of the new
    // list to select it again.
    for (const QModelIndex& row : m_passTable->selectionModel()->selectedRows()) {
        selected.push_back(m_passes.pass(row.row()).firstTime);
    }
    m_passes.setPasses(answer);
    for (int row = 0; row < m_passes.rowCount(); ++row) {
        if (std::find(selected.begin(), selected.end(), m_passes.pass(row).firstTime) !=
            selected.end()) {
            m_passTable->selectionModel()->select(
                m_passes.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    m_status->setText(QString::number(m_passes.rowCount()) +
                      (m_passes.rowCount() == 1 ? u" pass" : u" passes"));
}

// A zoom or drag becomes Custom. The zero-interval timer folds all the changes of one event into a
// single askTrends.
void ArchiveWindow::viewChanged() {
    m_preset->setCurrentIndex(static_cast<int>(Preset::Custom));
    m_viewTimer.start();
}

void ArchiveWindow::askTrends() {
    // Stopped so that a direct call cancels a trend question the timer still had pending.
    m_viewTimer.stop();
    const auto from = static_cast<std::int64_t>(m_chart->viewFrom() * 1000.0);
    const auto to = static_cast<std::int64_t>(m_chart->viewTo() * 1000.0);
    // A view with no width asks nothing.
    if (to <= from) {
        return;
    }
    const std::vector<int>& channels = m_chart->channels();
    std::vector<TrendRequest> requests;
    for (std::size_t slot = 0; slot < channels.size(); ++slot) {
        requests.push_back(
            {static_cast<int>(slot), channels[slot], {from, to}, m_chart->bucketsWanted()});
        m_lastRequests[slot] = requests.back();
    }
    m_queries.askTrends(requests);
}

// A window showing a preset re-applies it, so the range follows the new frames.
void ArchiveWindow::archiveChanged() {
    const auto preset = static_cast<Preset>(m_preset->currentIndex());
    if (preset != Preset::Custom) {
        // Not zoomed nor picked: the range follows the new frames.
        applyPreset(preset);
        return;
    }
    // The user's view stays; a list that reached the newest pass takes in
    // the passes after it.
    const std::int64_t now = nowMs();
    // pass(0) is the newest pass. If the range reaches its end, or there are no passes, the end
    // moves to now and is never moved earlier.
    if (m_passes.rowCount() == 0 || filterRange().to >= m_passes.pass(0).lastTime) {
        m_settingRange = true;
        m_to->setDateTime(utc(std::max(now, filterRange().to)));
        m_settingRange = false;
    }
    askPasses();
    askTrends();
}

// The chart highlights each selected pass as a span in seconds.
void ArchiveWindow::selectionChanged() {
    std::vector<std::pair<double, double>> spans;
    for (const QModelIndex& row : m_passTable->selectionModel()->selectedRows()) {
        const archive::PassInfo& pass = m_passes.pass(row.row());
        spans.emplace_back(static_cast<double>(pass.firstTime) / 1000.0,
                           static_cast<double>(pass.lastTime) / 1000.0);
    }
    m_chart->setHighlightedSpans(spans);
}

void ArchiveWindow::timeClicked(double seconds) {
    // The width of one bucket, in seconds. For example, a 600 s view with 300 buckets gives 2 s,
    // so passes within 6000 ms of the click, three buckets, can match.
    const double pixel = (m_chart->viewTo() - m_chart->viewFrom()) / m_chart->bucketsWanted();
    const auto row = m_passes.rowAt(static_cast<std::int64_t>(seconds * 1000.0),
                                    static_cast<std::int64_t>(pixel * 3000.0));
    if (row) {
        m_passTable->selectRow(*row);
        m_passTable->scrollTo(m_passes.index(*row, 0));
    }
}

void ArchiveWindow::openPass(int row) {
    // Guards against rows outside the list.
    if (row < 0 || row >= m_passes.rowCount()) {
        return;
    }
    const archive::PassInfo& pass = m_passes.pass(row);
    // lastTime + 1 keeps the pass's last frame inside the log range.
    m_queries.askLog({pass.firstTime, pass.lastTime + 1}, passName(pass));
}

bool ArchiveWindow::exportPng(const QString& path, QString& errorString) {
    return m_chart->savePng(path, errorString);
}

bool ArchiveWindow::exportCsv(const QString& path, QString& errorString) {
    // The path is encoded with QFile::encodeName for the file system, and the error text is
    // decoded from the local 8-bit encoding.
    const exports::WriteResult result =
        exports::writeFileAtomically(QFile::encodeName(path).toStdString(), m_chart->bucketsCsv());
    if (!result.ok) {
        errorString = QString::fromLocal8Bit(QByteArray::fromStdString(result.errorString));
    }
    return result.ok;
}

void ArchiveWindow::chooseExportPng() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export Chart as PNG"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/trend.png",
        QStringLiteral("PNG Images (*.png)"));
    QString error;
    // An empty path means the dialog was cancelled, and nothing is written.
    if (!path.isEmpty()) {
        m_status->setText(path + (exportPng(path, error) ? u" has been written"_s : u' ' + error));
    }
}

void ArchiveWindow::chooseExportCsv() {
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Export Buckets as CSV"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/trend.csv",
        QStringLiteral("CSV Files (*.csv)"));
    QString error;
    if (!path.isEmpty()) {
        m_status->setText(path + (exportCsv(path, error) ? u" has been written"_s
                                                         : u" could not be written: " + error));
    }
}

} // namespace vantorel::ui
