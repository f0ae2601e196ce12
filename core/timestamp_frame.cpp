#include "timestamp_frame.h"

#include <algorithm>
#include <string_view>

namespace vantorel::core {

std::optional<std::string> TimestampFromFrame(const FrameBuffer& frame) {
    const std::int64_t end = std::min<std::int64_t>(frame.FrameCount, FrameBuffer::Size);
    if (end <= 2) {
        return std::nullopt;
    }
    const std::string_view text(reinterpret_cast<const char*>(frame.bytes.data()) + 2,
                                static_cast<std::size_t>(end - 2));
    if (text.find("UTC") == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(text.substr(0, text.find(';')));
}

} // namespace vantorel::core
