// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception.h"

#include "archive/log_frames.h"
#include "core/kiss_encoder.h"
#include "core/telemetry_store.h"
#include "serial_kiss_source.h"
#include "tcp_kiss_source.h"

#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::live {

namespace {

// The reader takes a piece in slices of this many bytes, so that a turn can
// end soon after its time is up; each slice reaches the recording with one
// write.
constexpr qsizetype SliceBytes = 64 * 1024;
// Beyond this many bytes waiting, the source stops reading until half of them
// are processed: memory stays bounded whatever the sender's pace.
constexpr qsizetype MaxQueuedBytes = 2 * 1024 * 1024;
// What the end of a reception gives the archive to take what waits (its
// queue, and what only the recording holds); the rest stays in the recording.
constexpr std::chrono::seconds ArchiveEndingTime{1};

QString groupText(core::ChannelGroup group) {
    const std::string_view name = core::ChannelCatalogue::groupName(group);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

QString displayName(const TncSource& source) {
    return std::visit([](const auto& endpoint) { return endpoint.displayName(); }, source);
}

QString unusableReason(const TncSource& source) {
    const auto* serial = std::get_if<SerialEndpoint>(&source);
    return serial != nullptr ? SerialKissSource::unusableReason(serial->device) : QString();
}

Reception::Reception(core::TelemetryStore& store, core::ReaderListener& shown, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_shown(shown)
    , m_reader(store, *this) {
    m_tickTimer.setInterval(m_secondLength);
    connect(&m_tickTimer, &QTimer::timeout, this, &Reception::tick);
    // A timer of no wait runs once the events already waiting are handled.
    m_turnTimer.setSingleShot(true);
    m_turnTimer.setInterval(0);
    connect(&m_turnTimer, &QTimer::timeout, this, [this] { process(false); });
}

Reception::~Reception() {
    stop();
}

const ConnectionState& Reception::state() const {
    return m_source ? m_source->state() : m_idleState;
}

QString Reception::recordingPath() const {
    return QFile::decodeName(QByteArray::fromStdString(m_recording.path()));
}

void Reception::setArchive(std::optional<archive::ArchiveLocation> location,
                           const QString& station) {
    m_archiveLocation = std::move(location);
    m_archiveStation = station;
}

ArchiveState Reception::archiveState() const {
    ArchiveState state = m_archiveState;
    if (m_archiveFeed) {
        state.status = m_archiveFeed->status();
    }
    return state;
}

void Reception::startArchive() {
    m_archiveFeed.reset();
    m_archiveState = {};
    if (!m_archiveLocation) {
        return;
    }
    m_archiveState.location = QString::fromStdString(m_archiveLocation->displayText());
    m_archiveState.station = m_archiveStation;
    m_archiveState.recording = recordingPath();
    m_archiveFeed = std::make_unique<archive::LiveArchiveFeed>(
        *m_archiveLocation, m_archiveStation.toStdString(), m_recording.path());
    m_archiveFeed->setSecondLength(m_secondLength);
    m_archiveFeed->setQueueBound(m_archiveQueueBound);
    m_archiveFeed->setSidsServers(m_sidsServers);
    m_archiveFeed->start();
}

void Reception::finishArchive() {
    if (!m_archiveFeed) {
        return;
    }
    m_archiveFeed->finish(std::chrono::steady_clock::now() + ArchiveEndingTime);
    m_archiveState.status = m_archiveFeed->status();
    m_archiveFeed.reset();
    emit archiveStateChanged(m_archiveState);
}

void Reception::setSecondLength(std::chrono::milliseconds length) {
    m_secondLength = length;
    m_tickTimer.setInterval(length);
    if (m_source) {
        m_source->setSecondLength(length);
    }
}

bool Reception::canStart() {
    if (m_running) {
        m_errorString = QStringLiteral("a reception is running already");
        return false;
    }
    return true;
}

bool Reception::start(const TncSource& source, const std::string& recordingFile) {
    if (!canStart()) {
        return false;
    }
    if (!m_recording.open(recordingFile)) {
        m_errorString = QString::fromStdString(m_recording.errorString());
        return false;
    }
    begin(source);
    return true;
}

bool Reception::start(const TncSource& source, const QString& recordingPath) {
    return start(source, QFile::encodeName(recordingPath).toStdString());
}

bool Reception::startInFolder(const TncSource& source, const std::string& folder) {
    if (!canStart()) {
        return false;
    }
    if (!m_recording.openNew(folder, std::chrono::system_clock::now())) {
        m_errorString = QString::fromStdString(m_recording.errorString());
        return false;
    }
    begin(source);
    return true;
}

bool Reception::startInFolder(const TncSource& source, const QString& folder) {
    return startInFolder(source, QFile::encodeName(folder).toStdString());
}

void Reception::begin(const TncSource& source) {
    m_errorString.clear();
    m_recordingFailureSent = false;
    m_recordingDiscarded = false;
    m_framesRecorded = 0;
    m_framesTruncated = 0;
    m_truncationNoticed = false;
    m_recordsReceived.fill(0);
    m_sessionReport = {};
    m_tncSendsTimestamps = false;
    m_tncTimeMs.reset();
    m_rollOverNoticed.fill(false);
    m_queue.clear();
    m_queueOffset = 0;
    m_queuedBytes = 0;

    m_store.setRetention(core::TelemetryStore::Retention::KeepNewest);
    m_store.resetCounts();
    m_reader.beginStream();
    startArchive();

    if (const auto* tcp = std::get_if<TcpEndpoint>(&source)) {
        m_source = std::make_unique<TcpKissSource>(*tcp);
    } else {
        m_source = std::make_unique<SerialKissSource>(std::get<SerialEndpoint>(source));
    }
    m_source->setSecondLength(m_secondLength);
    connect(m_source.get(), &KissSource::bytesReceived, this, &Reception::takeBytes);
    connect(m_source.get(), &KissSource::connectionLost, this, &Reception::takeConnectionLost);
    connect(m_source.get(), &KissSource::stateChanged, this, &Reception::stateChanged);

    m_running = true;
    m_tickTimer.start();
    m_source->start();
}

void Reception::stop() {
    if (!m_running) {
        return;
    }
    m_running = false;
    m_tickTimer.stop();
    m_turnTimer.stop();
    // Hands over what can still be read; it is queued like any other piece.
    m_source->stop();
    process(true);
    finish();
}

void Reception::showTimestamp(std::string_view timestamp) {
    m_shown.showTimestamp(timestamp);
    if (m_tncSendsTimestamps) {
        if (const auto time = archive::timestampMs(timestamp)) {
            m_tncTimeMs = time;
        }
    }
}

void Reception::addHexDumpLine(std::string_view line) {
    m_shown.addHexDumpLine(line);
}

void Reception::recordStored(core::ChannelGroup group, int slot) {
    ++m_recordsReceived[static_cast<std::size_t>(group)];
    m_shown.recordStored(group, slot);
}

bool Reception::wantsHexDumpLines() const {
    return m_shown.wantsHexDumpLines();
}

void Reception::frameReceived(const core::ReceivedFrame& received) {
    const std::span<const std::uint8_t> frame = received.bytes;
    // Taken before it is recorded: the archive reads back from the recording
    // what it could not queue, and must know every frame the file shows.
    if (!frame.empty() && frame.front() == core::kiss::TimestampCommand) {
        // Until the reader takes its text as a time, none.
        m_tncSendsTimestamps = true;
        m_tncTimeMs.reset();
    }
    if (m_archiveFeed) {
        m_archiveFeed->take(frame, m_tncSendsTimestamps ? m_tncTimeMs : m_sliceTimeMs);
    }
    if (m_recording.record(frame, received.asReceived)) {
        ++m_framesRecorded;
    }
    m_framesTruncated += received.truncated;
    if (frame.empty() || frame.front() != core::kiss::TimestampCommand) {
        m_source->addFrames(1);
    }
}

std::span<const std::uint8_t> Reception::timestampBefore() const {
    return m_recording.stationStamp();
}

void Reception::takeBytes(const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        return;
    }
    m_queue.push_back(bytes);
    m_queuedBytes += bytes.size();
    if (m_queuedBytes > MaxQueuedBytes && m_source) {
        m_source->setReadingPaused(true);
    }
    // While a stop hands over the last bytes, the stop takes them itself.
    if (m_running && !m_turnTimer.isActive()) {
        process(false);
    }
}

void Reception::takeConnectionLost() {
    m_queue.emplace_back();
    if (m_running && !m_turnTimer.isActive()) {
        process(false);
    }
}

void Reception::process(bool all) {
    QElapsedTimer clock;
    clock.start();
    bool processed = false;
    while (!m_queue.empty() &&
           (all || !processed || std::chrono::milliseconds(clock.elapsed()) < m_turnLength)) {
        const QByteArray& piece = m_queue.front();
        if (piece.isNull()) {
            // The connection ended: a frame it cut off is finished as it
            // stands, and the next connection's bytes start a new stream.
            endStream();
            m_reader.beginStream();
            m_queue.pop_front();
            processed = true;
            continue;
        }
        const qsizetype size = std::min(piece.size() - m_queueOffset, SliceBytes);
        m_recording.beginBatch();
        if (m_archiveFeed) {
            // The slice arrived at once: its frames share the clock's time,
            // as they share the recording's timestamp.
            using namespace std::chrono;
            m_sliceTimeMs =
                duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
            m_archiveFeed->beginBatch();
        }
        m_reader.feed({reinterpret_cast<const std::uint8_t*>(piece.constData()) + m_queueOffset,
                       static_cast<std::size_t>(size)});
        m_recording.endBatch();
        if (m_archiveFeed) {
            m_archiveFeed->endBatch();
        }
        processed = true;
        m_queueOffset += size;
        m_queuedBytes -= size;
        if (m_queueOffset == piece.size()) {
            m_queue.pop_front();
            m_queueOffset = 0;
        }
    }
    if (!m_queue.empty() && m_running) {
        m_turnTimer.start();
    }
    if (m_source && m_queuedBytes <= MaxQueuedBytes / 2) {
        m_source->setReadingPaused(false);
    }
    if (processed) {
        report();
    }
}

void Reception::endStream() {
    m_reader.endStream();
    m_sessionReport += m_reader.report();
}

void Reception::finish() {
    endStream();
    m_recording.close();
    // Nothing but the file's name would be left of a session that received
    // nothing; the size check keeps anything that did reach the file. The
    // name is taken as the bytes it was created with.
    const std::string& path = m_recording.path();
    struct stat status {};
    if (m_discardsEmptyRecording && m_framesRecorded == 0 && !m_recording.failed() &&
        ::stat(path.c_str(), &status) == 0 && status.st_size == 0) {
        m_recordingDiscarded = ::unlink(path.c_str()) == 0;
    }
    finishArchive();
    // Files read after the session keep the first records again.
    m_store.setRetention(core::TelemetryStore::Retention::KeepFirst);
    report();
}

QString Reception::discardedText() const {
    return m_sessionReport.bytes == 0 ? QStringLiteral("nothing received; no recording kept")
                                      : QStringLiteral("no frame received; no recording kept");
}

void Reception::report() {
    checkRecording();
    checkRollOver();
    checkTruncation();
    emit framesProcessed();
}

void Reception::checkRecording() {
    if (!m_recording.failed() || m_recordingFailureSent) {
        return;
    }
    m_recordingFailureSent = true;
    m_errorString = QString::fromStdString(m_recording.errorString());
    emit recordingFailed(m_errorString);
}

void Reception::checkRollOver() {
    for (int i = 0; i < core::GroupCount; ++i) {
        const auto group = static_cast<core::ChannelGroup>(i);
        auto& noticed = m_rollOverNoticed[static_cast<std::size_t>(i)];
        if (noticed || !m_store.rolledOver(group)) {
            continue;
        }
        noticed = true;
        emit notice(groupText(group) + u": more than " +
                    QString::number(core::TelemetryStore::Capacity) +
                    u" records; the oldest are no longer shown, the recording keeps them");
    }
}

void Reception::checkTruncation() {
    if (m_framesTruncated == 0 || m_truncationNoticed) {
        return;
    }
    m_truncationNoticed = true;
    const QString limit = QString::number(core::KissReader::MaxFrameSize);
    emit notice(u"a frame longer than " + limit + u" bytes was cut to that length, " +
                u"shown and recorded alike");
}

void Reception::tick() {
    if (!m_recording.failed() && !m_recording.syncIfDue()) {
        checkRecording();
    }
    if (m_source && m_source->state().phase == ConnectionState::Phase::Connected) {
        emit stateChanged(m_source->state());
    }
    if (m_archiveFeed) {
        emit archiveStateChanged(archiveState());
    }
}

} // namespace vantorel::live
