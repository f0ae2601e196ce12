// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/tlm_report.h"

#include "core/shown_text.h"

namespace vantorel::exports {

namespace {

constexpr std::string_view Title = "Vantorel Telemetry Decoder";
constexpr std::size_t RuleLength = 57;
constexpr std::string_view Separator = " |  ";
constexpr std::string_view LineEnd = "\r\n";

// Left half 18 + 10 + 10, separator 4, right half 18 + 10 + 8: 78 characters when every text fits,
// so a pair line with CR LF is 80 bytes.
constexpr std::int16_t CaptionWidth = 18;
constexpr std::int16_t ValueWidth = 10;
constexpr std::int16_t LeftUnitWidth = 10;
constexpr std::int16_t RightUnitWidth = 8;

// A text of the screen in its column: a control character would break the
// report's fixed lines, as a line feed typed into a value box would.
std::string field(std::string_view text, std::int16_t length) {
    return fixStrLen(core::shownText(text), length);
}

} // namespace

std::string fixStrLen(std::string_view text, std::int16_t length) {
    std::string result(text);
    // Signed arithmetic, so a text longer than length gives a negative count instead of wrapping:
    // "abcdef" at width 4 gives -2 and the text comes back whole, never cut.
    const long missing = static_cast<long>(length) - static_cast<long>(text.size());
    if (missing > 0) {
        result.append(static_cast<std::size_t>(missing), ' ');
    }
    return result;
}

std::string tlmReportText(const TlmScreen& screen) {
    std::string text;
    // 19 lines of at most 80 bytes when every text fits; longer texts only make the string grow
    // past this.
    text.reserve(19 * 80);
    text.append(Title).append(LineEnd);
    text.append(RuleLength, '=').append(LineEnd);
    text.append(LineEnd);
    // Takes channels two at a time, so screen[k + 1] needs an even channel count; 32 channels give
    // the 16 pair lines.
    for (std::size_t k = 0; k < screen.size(); k += 2) {
        const TlmChannelTexts& left = screen[k];
        const TlmChannelTexts& right = screen[k + 1];
        text.append(field(left.caption, CaptionWidth))
            .append(field(left.value, ValueWidth))
            .append(field(left.unit, LeftUnitWidth))
            .append(Separator)
            .append(field(right.caption, CaptionWidth))
            .append(field(right.value, ValueWidth))
            .append(field(right.unit, RightUnitWidth))
            .append(LineEnd);
    }
    return text;
}

WriteResult writeTlmReport(const std::string& path, const TlmScreen& screen) {
    return writeFileAtomically(path, tlmReportText(screen));
}

} // namespace vantorel::exports
