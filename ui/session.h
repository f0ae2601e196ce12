// SPDX-License-Identifier: GPL-3.0-or-later
// What the window's commands and views share about the telemetry in hand: the
// record store and the reader that fills it from files, the current file (the
// last log read, or the recording of a live reception, which the exports are
// named after), the selected channel, the user's decimal separator, whether
// the records come in live, and the operator's limits the views mark values
// against.
//
// Commands and views receive the session instead of reaching into the window.
// It holds state only: who shows what is the views' business.
#pragma once

#include "core/channel_limits.h"
#include "core/kiss_reader.h"
#include "core/telemetry_store.h"

#include <QObject>
#include <QString>

#include <string>

namespace vantorel::core {
class ReaderListener;
} // namespace vantorel::core

namespace vantorel::ui {

class Session final : public QObject {
    Q_OBJECT

public:
    // The user's locale decides the decimal separator of every value text.
    static char localeDecimalSeparator();

    // The reader tells listener of everything it finds; listener must outlive
    // the session.
    explicit Session(core::ReaderListener& listener, QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(Session)
    ~Session() override;

    core::TelemetryStore& store() { return m_store; }
    const core::TelemetryStore& store() const { return m_store; }
    core::KissReader& reader() { return m_reader; }

    // The current file's name as shown; the exports go by currentFileName,
    // the bytes that name it: a name in no valid UTF-8 has no text that
    // encodes back to it.
    QString currentFile() const;
    const std::string& currentFileName() const { return m_currentFileName; }
    void setCurrentFile(const QString& path);
    void setCurrentFile(const std::string& fileName);

    // The channel whose group the record display runs over and the chart
    // draws; 0 until the first selection.
    int selectedChannel() const { return m_selectedChannel; }
    void setSelectedChannel(int channel) { m_selectedChannel = channel; }

    char decimalSeparator() const { return m_decimalSeparator; }

    // From the start of a live reception until files are read again: the
    // records are the reception's, counted from its start.
    bool isLive() const { return m_live; }
    void setLive(bool live);

    // None until the operator's limits file is read; they may change at any
    // time, and the views mark values against the ones in force.
    const core::ChannelLimits& limits() const { return m_limits; }
    void setLimits(const core::ChannelLimits& limits);

signals:
    void currentFileChanged(const QString& path);
    void liveChanged(bool live);
    void limitsChanged();

private:
    core::TelemetryStore m_store;
    core::KissReader m_reader;
    std::string m_currentFileName;
    int m_selectedChannel = 0;
    char m_decimalSeparator;
    bool m_live = false;
    core::ChannelLimits m_limits;
};

} // namespace vantorel::ui
