// SPDX-License-Identifier: GPL-3.0-or-later
#include "reading_report.h"

#include <array>

namespace vantorel::core {
namespace {

// How each count is told: briefly in the summary, in full in the report. The
// texts follow the number ("1 frame cut off", "2 frames cut off").
struct CountText {
    // Every loop over Counts reaches the report's field through this pointer to member, so a fault
    // count missing from Counts is left out of operator+=, anythingMet and both texts.
    std::int64_t ReadingReport::*count;
    // briefOne is chosen only for a count of exactly 1; briefMany serves every other count, 0
    // included, and fullOne and fullMany are chosen the same way.
    std::string_view briefOne;
    std::string_view briefMany;
    std::string_view fullOne;
    std::string_view fullMany;
};

// From the most telling fault to the least.
constexpr std::array<CountText, 7> Counts{{
    {&ReadingReport::bytesOutsideFrames, "byte outside frames", "bytes outside frames",
     "byte outside frames (before the first FEND or between frames)",
     "bytes outside frames (before the first FEND or between frames)"},
    {&ReadingReport::framesCutOff, "frame cut off", "frames cut off",
     "frame cut off by the end of the file or stream",
     "frames cut off by the end of the file or stream"},
    {&ReadingReport::badEscapes, "bad escape", "bad escapes",
     "bad escape (FESC before a byte other than TFEND or TFESC)",
     "bad escapes (FESC before a byte other than TFEND or TFESC)"},
    {&ReadingReport::framesTooLong, "frame too long", "frames too long",
     "frame longer than the 255 positions read", "frames longer than the 255 positions read"},
    {&ReadingReport::emptyFrames, "empty frame", "empty frames", "empty frame", "empty frames"},
    {&ReadingReport::unknownPacketTypes, "frame of unknown type", "frames of unknown type",
     "data frame of an unknown packet type", "data frames of unknown packet types"},
    {&ReadingReport::droppedAtCapacity, "record dropped (table full)",
     "records dropped (tables full)", "record dropped because its table was full",
     "records dropped because their tables were full"},
}};

// Appends the number, a space and the noun, singular only at exactly 1: 0 gives "0 bad escapes", 1
// gives "1 bad escape".
void appendCount(std::string& out, std::int64_t count, std::string_view one,
                 std::string_view many) {
    out += std::to_string(count);
    out += ' ';
    out += count == 1 ? one : many;
}

// With no frame the byte count is the reason ("empty file" at 0 bytes, "no frame in 1 byte"); with
// frames the failure can only be the share outside them, as in "60 of 100 bytes outside frames".
std::string notKissReason(const ReadingReport& report) {
    if (report.frames == 0) {
        return report.bytes == 0 ? "empty file"
                                 : "no frame in " + std::to_string(report.bytes) +
                                       (report.bytes == 1 ? " byte" : " bytes");
    }
    return std::to_string(report.bytesOutsideFrames) + " of " + std::to_string(report.bytes) +
           " bytes outside frames";
}

} // namespace

// bytes and frames are summed on their own because Counts holds only the seven fault counts.
ReadingReport& ReadingReport::operator+=(const ReadingReport& other) {
    bytes += other.bytes;
    frames += other.frames;
    for (const CountText& count : Counts) {
        this->*count.count += other.*count.count;
    }
    return *this;
}

// A file that is no KISS log is always worth telling, even with every fault count at 0, as for an
// empty file.
bool ReadingReport::anythingMet() const {
    if (!looksLikeKissLog()) {
        return true;
    }
    for (const CountText& count : Counts) {
        if (this->*count.count != 0) {
            return true;
        }
    }
    return false;
}

bool ReadingReport::looksLikeKissLog() const {
    // bytes / 2 rounds down: of 7 bytes at most 3 may lie outside frames. frames > 0 fails an
    // empty or frameless file whatever its bytes.
    return frames > 0 && bytesOutsideFrames <= bytes / 2;
}

// Empty exactly when anythingMet() is false: every non-KISS case returns text, and otherwise text
// stays empty only while every count is 0.
std::string readingFindings(const ReadingReport& report) {
    if (!report.looksLikeKissLog()) {
        return "does not look like a KISS log (" + notKissReason(report) + ")";
    }
    std::string text;
    // The order of Counts sets the order of the text, so the most telling fault comes first.
    for (const CountText& count : Counts) {
        if (report.*count.count == 0) {
            continue;
        }
        if (!text.empty()) {
            text += ", ";
        }
        appendCount(text, report.*count.count, count.briefOne, count.briefMany);
    }
    return text;
}

std::string readingSummary(std::string_view name, const ReadingReport& report) {
    const std::string findings = readingFindings(report);
    // Nothing met gives an empty line, not the name alone.
    if (findings.empty()) {
        return {};
    }
    std::string line(name);
    line += ": ";
    return line + findings;
}

// Unlike the summary, every one of the seven counts is listed, zeros included, each on its own
// line indented by two spaces, under a heading that gains the KISS verdict only when the file
// fails it.
std::string readingReportText(std::string_view name, const ReadingReport& report) {
    std::string text(name);
    text += ": ";
    appendCount(text, report.bytes, "byte", "bytes");
    text += ", ";
    appendCount(text, report.frames, "frame", "frames");
    text += report.looksLikeKissLog()
                ? "\n"
                : "; does not look like a KISS log (" + notKissReason(report) + ")\n";
    for (const CountText& count : Counts) {
        text += "  ";
        appendCount(text, report.*count.count, count.fullOne, count.fullMany);
        text += '\n';
    }
    return text;
}

} // namespace vantorel::core
