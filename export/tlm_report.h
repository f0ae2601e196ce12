// SPDX-License-Identifier: GPL-3.0-or-later
// The TLM report: the 32 values on screen as a fixed-layout text file.
//
// 8-bit text without byte-order mark, CR LF after every line, 19 lines:
//   1      "Vantorel Telemetry Decoder"
//   2      57 "="
//   3      empty
//   4..19  one pair line for channels (k, k+1), k = 0, 2, ..., 30:
//          caption k (18) value k (10) unit k (10) " |  " caption k+1 (18)
//          value k+1 (10) unit k+1 (8)
// Each field is brought to its width by fixStrLen: padded with blanks on the
// right, never cut, so a long text pushes the rest of its line to the right.
// Control characters in a text show as "?" (core/shown_text.h), so that every
// line stays one line.
// A line whose texts all fit is 78 characters, its trailing blanks included.
#pragma once

#include "core/channel_catalogue.h"
#include "export/atomic_file.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantorel::exports {

// text followed by as many blanks as it falls short of length; a text as long
// as length or longer, and a length of zero or below, return the text as it is.
std::string fixStrLen(std::string_view text, std::int16_t length);

// What the window shows for one channel, as 8-bit text: the caption of its
// option button, the text of its value box (typed text included) and its unit.
struct TlmChannelTexts {
    std::string caption;
    std::string value;
    std::string unit;
};

using TlmScreen = std::array<TlmChannelTexts, core::ChannelCount>;

// The whole report's bytes.
std::string tlmReportText(const TlmScreen& screen);

// Writes tlmReportText to path, replacing an earlier file only once the new one
// is complete.
WriteResult writeTlmReport(const std::string& path, const TlmScreen& screen);

} // namespace vantorel::exports
