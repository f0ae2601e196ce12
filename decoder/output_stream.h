// One output of the headless decoder: standard output, or a file that replaces
// its target only once it is complete.
//
// Writes are collected in a large block and handed on a block at a time, so a
// hex dump of millions of lines costs a few hundred system calls. The first
// failure is kept; finish() reports it.
#pragma once

#include "export/atomic_file.h"

#include <memory>
#include <string>
#include <string_view>

namespace vantorel::decoder {

class OutputStream final {
public:
    // Standard output.
    OutputStream();
    // A file at path, through a temporary file beside it.
    explicit OutputStream(const std::string& path);
    ~OutputStream();
    OutputStream(const OutputStream&) = delete;
    OutputStream& operator=(const OutputStream&) = delete;
    OutputStream(OutputStream&&) = delete;
    OutputStream& operator=(OutputStream&&) = delete;

    // Prepares the output; for a file, creates the temporary file. False with
    // reason() when the output cannot be written at all.
    bool open();

    void write(std::string_view bytes) {
        if (m_buffer.size() + bytes.size() > BlockSize) {
            flushBlock();
        }
        m_buffer.append(bytes);
    }
    void write(char c) {
        if (m_buffer.size() >= BlockSize) {
            flushBlock();
        }
        m_buffer.push_back(c);
    }

    // Writes out what is left; a file then replaces its target. False with
    // reason() when anything went wrong since open(). Later calls only flush.
    bool finish();

    // "standard output" or the path, for messages.
    const std::string& name() const { return m_name; }
    const std::string& reason() const { return m_reason; }

private:
    static constexpr std::size_t BlockSize = std::size_t{1} << 20;

    void flushBlock();

    std::string m_name;
    std::unique_ptr<exports::AtomicFile> m_file;
    std::string m_buffer;
    std::string m_reason;
    bool m_finished = false;
};

} // namespace vantorel::decoder
