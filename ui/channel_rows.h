// The 32 channel rows: for channel i the option button Option10(i) with the
// channel's caption, the value box Text10(i) and the unit label Label10(i).
//
// Channels 0..20 sit in the frame "EPS" (Frame2), 21..29 in "Radio" (Frame3)
// and 30 in "State" (Frame4) on the page "Telemetry"; channel 31's row lies on
// the window beyond the right edge of its client area, where it keeps its
// state but is never seen. The toolkit keeps option buttons exclusive only
// within their frame; select() makes the choice exclusive over all 32.
#pragma once

#include "core/channel_catalogue.h"

#include <QObject>

#include <array>

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace vantorel::ui {

class TabPage;

class ChannelRows final : public QObject {
    Q_OBJECT

public:
    // Builds Frame2..Frame4 with their rows on the page and channel 31's row on
    // the client area.
    ChannelRows(TabPage* telemetryPage, QWidget* clientArea);
    Q_DISABLE_COPY_MOVE(ChannelRows)

    QRadioButton* Option10(int channel) const { return m_options[index(channel)]; }
    QLineEdit* Text10(int channel) const { return m_boxes[index(channel)]; }
    QLabel* Label10(int channel) const { return m_units[index(channel)]; }

    // Every box white but the channel's, which turns pale yellow; every option
    // button but the channel's switched off. Emits nothing.
    void highlight(int channel);
    // Switches the channel's option button on without emitting channelChosen.
    void switchOn(int channel);

signals:
    // The user switched Option10(channel) on.
    void channelChosen(int channel);

private:
    static std::size_t index(int channel) { return static_cast<std::size_t>(channel); }
    void buildRow(int channel, QWidget* parent, int x, int top);

    std::array<QRadioButton*, core::ChannelCount> m_options{};
    std::array<QLineEdit*, core::ChannelCount> m_boxes{};
    std::array<QLabel*, core::ChannelCount> m_units{};
};

} // namespace vantorel::ui
