// SPDX-License-Identifier: GPL-3.0-or-later
#include "channel_name.h"

#include "channel_catalogue.h"

#include <algorithm>
#include <charconv>

namespace vantorel::core {
namespace {

// Only spaces and tabs count as blanks; other whitespace is kept and then makes the text name
// nothing.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) {
        return c == ' ' || c == '\t';
    };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Folds only ASCII A..Z; every other byte is compared as it is.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The four-iterator std::equal returns false for texts of different lengths, so a caption must
// match in full, not just as a prefix.
bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

bool isChannelNumberText(std::string_view text) {
    text = trimmed(text);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::vector<int> channelsNamed(std::string_view text) {
    text = trimmed(text);
    // Digit text is never matched against captions. "32", or a string too long for int where
    // from_chars fails, names no channel at all.
    if (isChannelNumberText(text)) {
        int number = -1;
        const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (failure == std::errc{} && end == text.data() + text.size() && number >= 0 &&
            number < ChannelCount) {
            return {number};
        }
        return {};
    }
    // Channels are scanned in number order, so the result is sorted: "batt voltage" gives {6, 28}.
    std::vector<int> named;
    for (int channel = 0; channel < ChannelCount; ++channel) {
        if (equalIgnoringCase(ChannelCatalogue::caption(channel), text)) {
            named.push_back(channel);
        }
    }
    return named;
}

} // namespace vantorel::core
