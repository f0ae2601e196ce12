// SPDX-License-Identifier: GPL-3.0-or-later
// The text of a timestamp, shared by every record decoded while it was the
// latest. A record refers to it instead of holding a copy, so storing a record
// writes the record's own memory and nothing else: once a live session's table
// turns over, every slot written is one a whole table ago and no longer in any
// cache, and a copied text would add a second cold allocation per packet.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace vantorel::core {

class TimestampText final {
public:
    TimestampText() = default;
    explicit TimestampText(std::string text)
        : m_text(std::make_shared<const std::string>(std::move(text))) {}

    // 8-bit text; empty when there is none.
    std::string_view view() const {
        return m_text ? std::string_view(*m_text) : std::string_view();
    }
    bool empty() const { return view().empty(); }

    friend bool operator==(const TimestampText& text, std::string_view other) {
        return text.view() == other;
    }

private:
    std::shared_ptr<const std::string> m_text;
};

} // namespace vantorel::core
