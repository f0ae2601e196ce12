// SPDX-License-Identifier: GPL-3.0-or-later
#include "reception.h"

#include "core/kiss_reader.h"
#include "core/telemetry_store.h"
#include "live/serial_kiss_source.h"
#include "live/tcp_kiss_source.h"

#include <QFile>

namespace vantorel::live {

namespace {

constexpr std::uint8_t TimestampCommand = 9;

std::span<const std::uint8_t> bytesOf(const QByteArray& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()),
            static_cast<std::size_t>(bytes.size())};
}

QString groupText(core::ChannelGroup group) {
    const std::string_view name = core::ChannelCatalogue::groupName(group);
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

} // namespace

QString displayName(const TncSource& source) {
    return std::visit([](const auto& endpoint) { return endpoint.displayName(); }, source);
}

Reception::Reception(core::KissReader& reader, core::TelemetryStore& store, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_store(store) {
    m_tickTimer.setInterval(m_secondLength);
    connect(&m_tickTimer, &QTimer::timeout, this, &Reception::tick);
}

Reception::~Reception() {
    // Reached while a piece is processed only if the owner deletes the
    // reception from inside its own listener; the reader is then left as
    // it stands, but the recording is still closed by its destructor.
    if (!m_processing)
        stop();
}

const ConnectionState& Reception::state() const {
    return m_source ? m_source->state() : m_idleState;
}

void Reception::setSecondLength(std::chrono::milliseconds length) {
    m_secondLength = length;
    m_tickTimer.setInterval(length);
    if (m_source)
        m_source->setSecondLength(length);
}

bool Reception::start(const TncSource& source, const QString& recordingPath) {
    return start(source, RecordingPlace{recordingPath.toStdString()});
}

bool Reception::start(const TncSource& source, const RecordingPlace& place) {
    if (m_running || m_processing) {
        m_errorString = tr("a reception is running already");
        return false;
    }
    const bool created = place.inFolder
                             ? m_recording.openNew(place.path, std::chrono::system_clock::now())
                             : m_recording.open(place.path);
    if (!created) {
        m_errorString = QString::fromStdString(m_recording.errorString());
        return false;
    }
    m_errorString.clear();
    m_recordingPath = QFile::decodeName(QByteArray::fromStdString(m_recording.path()));
    m_recordingFailureSent = false;
    m_rollOverNoticed.fill(false);
    m_queue.clear();

    m_store.setRetention(core::TelemetryStore::Retention::KeepNewest);

    m_store.resetCounts();
    m_reader.beginStream();

    if (const auto* tcp = std::get_if<TcpEndpoint>(&source))
        m_source = std::make_unique<TcpKissSource>(*tcp);
    else
        m_source = std::make_unique<SerialKissSource>(std::get<SerialEndpoint>(source));
    m_source->setSecondLength(m_secondLength);
    connect(m_source.get(), &KissSource::bytesReceived, this, &Reception::takeBytes);
    connect(m_source.get(), &KissSource::connectionLost, this, &Reception::takeConnectionLost);
    connect(m_source.get(), &KissSource::stateChanged, this, &Reception::stateChanged);

    m_running = true;
    m_tickTimer.start();
    m_source->start();
    return true;
}

void Reception::stop() {
    if (!m_running)
        return;
    m_running = false;
    m_tickTimer.stop();
    // Hands over what can still be read; it is queued like any other piece.
    m_source->stop();
    if (m_processing) {
        m_finishPending = true;
        return;
    }
    processQueue();
}

void Reception::frameReceived(const core::ReceivedFrame& received) {
    const std::span<const std::uint8_t> frame = received.bytes;
    if (!m_recording.failed() && m_recording.isOpen()) {
        if (m_recording.record(frame, received.asReceived)) {
            const auto& stamp = m_recording.stationStamp();
            if (!stamp.empty())
                m_reader.applyTimestampFrame(stamp);
        }
    }
    if (m_source && (frame.empty() || frame.front() != TimestampCommand))
        m_source->addFrames(1);
}

void Reception::takeBytes(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return;
    m_queue.push_back(bytes);
    processQueue();
}

void Reception::takeConnectionLost() {
    m_queue.emplace_back();
    processQueue();
}

void Reception::processQueue() {
    if (m_processing)
        return;
    m_processing = true;
    bool processed = false;
    while (!m_queue.empty()) {
        const QByteArray piece = std::move(m_queue.front());
        m_queue.pop_front();
        if (piece.isNull()) {
            // The connection ended: a frame it cut off is finished as it
            // stands, and the next connection's bytes start a new stream.
            m_reader.endStream();
            m_reader.beginStream();
        } else {
            // The piece's frames reach the recording with one write.
            m_recording.beginBatch();
            m_reader.feed(bytesOf(piece));
            if (!m_recording.endBatch())
                checkRecording();
        }
        processed = true;
    }
    m_processing = false;
    if (m_finishPending || !m_running)
        finish();
    if (processed) {
        checkRecording();
        checkRollOver();
        emit framesProcessed();
    }
}

void Reception::finish() {
    if (!m_source || !m_recording.isOpen())
        return;
    m_finishPending = false;
    m_reader.endStream();
    if (!m_recording.close())
        checkRecording();
    // Files read after the session keep the first records again.
    m_store.setRetention(core::TelemetryStore::Retention::KeepFirst);
    checkRollOver();
    emit framesProcessed();
}

void Reception::checkRecording() {
    if (!m_recording.failed() || m_recordingFailureSent)
        return;
    m_recordingFailureSent = true;
    m_errorString = QString::fromStdString(m_recording.errorString());
    emit recordingFailed(m_errorString);
}

void Reception::checkRollOver() {
    for (int i = 0; i < core::GroupCount; ++i) {
        const auto group = static_cast<core::ChannelGroup>(i);
        auto& noticed = m_rollOverNoticed[static_cast<std::size_t>(i)];
        if (noticed || !m_store.rolledOver(group))
            continue;
        noticed = true;
        emit notice(tr("%1: more than %2 records; the oldest are no longer shown, the "
                       "recording keeps them")
                        .arg(groupText(group))
                        .arg(core::TelemetryStore::Capacity));
    }
}

void Reception::tick() {
    if (!m_recording.failed() && !m_recording.syncIfDue())
        checkRecording();
    if (m_source && m_source->state().phase == ConnectionState::Phase::Connected)
        emit stateChanged(m_source->state());
}

} // namespace vantorel::live
