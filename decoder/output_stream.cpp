// SPDX-License-Identifier: GPL-3.0-or-later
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
    m_block = std::make_unique_for_overwrite<char[]>(BlockSize);
    m_used = 0;
    if (m_file && !m_file->open()) {
        m_errorString = m_file->errorString();
        return false;
    }
    return true;
}

void OutputStream::flushBlock() {
    writeOut(std::string_view(m_block.get(), m_used));
    m_used = 0;
}

void OutputStream::writeOut(std::string_view bytes) {
    if (!m_errorString.empty() || bytes.empty()) {
        return;
    }
    if (m_file) {
        m_file->write(bytes);
        if (m_file->failed()) {
            m_errorString = m_file->errorString();
        }
        return;
    }
    while (!bytes.empty()) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            m_errorString = std::generic_category().message(errno);
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

bool OutputStream::finish() {
    flushBlock();
    if (m_file && !m_finished) {
        m_finished = true;
        if (m_errorString.empty()) {
            m_file->commit();
        }
        if (m_file->failed()) {
            m_errorString = m_file->errorString();
        }
        m_file->discard();
    }
    return m_errorString.empty();
}

} // namespace vantorel::decoder
