#include "output_stream.h"

#include <cerrno>
#include <system_error>
#include <unistd.h>

namespace vantorel::decoder {

OutputStream::OutputStream()
    : m_name("standard output") {
}

OutputStream::OutputStream(const std::string& path)
    : m_name(path)
    , m_file(std::make_unique<exports::AtomicFile>(path)) {
}

OutputStream::~OutputStream() = default;

bool OutputStream::open() {
    m_buffer.reserve(BlockSize);
    if (m_file && !m_file->open()) {
        m_reason = m_file->error();
        return false;
    }
    return true;
}

void OutputStream::flushBlock() {
    if (!m_reason.empty()) {
        m_buffer.clear();
        return;
    }
    if (m_file) {
        m_file->write(m_buffer);
        if (m_file->failed()) {
            m_reason = m_file->error();
        }
        m_buffer.clear();
        return;
    }
    std::string_view rest = m_buffer;
    while (!rest.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_reason = std::generic_category().message(errno);
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    m_buffer.clear();
}

bool OutputStream::finish() {
    flushBlock();
    if (m_file && !m_finished) {
        m_finished = true;
        if (m_reason.empty()) {
            m_file->commit();
        }
        if (m_file->failed()) {
            m_reason = m_file->error();
        }
        m_file->discard();
    }
    return m_reason.empty();
}

} // namespace vantorel::decoder
