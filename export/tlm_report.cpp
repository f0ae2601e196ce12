#include "export/tlm_report.h"

namespace vantorel::exports {

namespace {

constexpr std::string_view Title = "Vantorel Telemetry Decoder";
constexpr std::size_t RuleLength = 57;
constexpr std::string_view Separator = " |  ";
constexpr std::string_view LineEnd = "\r\n";

constexpr std::int16_t CaptionWidth = 18;
constexpr std::int16_t ValueWidth = 10;
constexpr std::int16_t LeftUnitWidth = 10;
constexpr std::int16_t RightUnitWidth = 8;

} // namespace

std::string FixStrLen(std::string_view text, std::int16_t length) {
    std::string result(text);
    const long missing = static_cast<long>(length) - static_cast<long>(text.size());
    if (missing > 0) {
        result.append(static_cast<std::size_t>(missing), ' ');
    }
    return result;
}

std::string TlmReportText(const TlmScreen& screen) {
    std::string text;
    text.reserve(19 * 80);
    text.append(Title).append(LineEnd);
    text.append(RuleLength, '=').append(LineEnd);
    text.append(LineEnd);
    for (std::size_t k = 0; k < screen.size(); k += 2) {
        const TlmChannelTexts& left = screen[k];
        const TlmChannelTexts& right = screen[k + 1];
        text.append(FixStrLen(left.caption, CaptionWidth))
            .append(FixStrLen(left.value, ValueWidth))
            .append(FixStrLen(left.unit, LeftUnitWidth))
            .append(Separator)
            .append(FixStrLen(right.caption, CaptionWidth))
            .append(FixStrLen(right.value, ValueWidth))
            .append(FixStrLen(right.unit, RightUnitWidth))
            .append(LineEnd);
    }
    return text;
}

WriteResult WriteTlmReport(const std::string& path, const TlmScreen& screen) {
    return WriteFileAtomically(path, TlmReportText(screen));
}

} // namespace vantorel::exports
