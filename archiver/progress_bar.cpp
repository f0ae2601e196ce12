// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress_bar.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace vantorel::archiver {
namespace {

constexpr int BarWidth = 30;
constexpr auto FirstDrawAfter = std::chrono::seconds{1};
constexpr auto RedrawEvery = std::chrono::milliseconds{100};

} // namespace

// Enabled only when standard error is a terminal. The construction time starts the one-second wait
// before the first draw.
ProgressBar::ProgressBar(std::int64_t totalBytes, int files)
    : m_enabled(::isatty(STDERR_FILENO) == 1)
    , m_totalBytes(totalBytes)
    , m_files(files)
    , m_start(Clock::now())
    , m_lastDraw(m_start) {
}

ProgressBar::~ProgressBar() {
    clear();
}

void ProgressBar::update(std::int64_t bytesDone, int fileNumber) {
    if (!m_enabled) {
        return;
    }
    const auto now = Clock::now();
    // The first draw waits a second from construction, and later draws come at least 100 ms apart.
    // clear() resets m_shown, so the first update after a clear draws at once.
    if (now - m_start < FirstDrawAfter || (m_shown && now - m_lastDraw < RedrawEvery)) {
        return;
    }
    m_lastDraw = now;
    m_shown = true;
    // With no known total the bar shows full. For example, 570 of 1000 bytes gives 17 of 30 marks
    // and 57%.
    const double fraction =
        m_totalBytes > 0 ? static_cast<double>(bytesDone) / static_cast<double>(m_totalBytes) : 1;
    const int filled = static_cast<int>(fraction * BarWidth);
    std::string line = "\r[";
    line.append(static_cast<std::size_t>(filled), '#');
    line.append(static_cast<std::size_t>(BarWidth - filled), '-');
    line += "] " + std::to_string(static_cast<int>(fraction * 100)) + "%  " +
            std::to_string(fileNumber) + "/" + std::to_string(m_files) + " files";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressBar::clear() {
    if (!m_shown) {
        return;
    }
    m_shown = false;
    // The bar is overwritten with BarWidth + 30 spaces to cover the bar and its percentage and
    // file count, and the cursor goes back to the line start.
    std::fputs(("\r" + std::string(BarWidth + 30, ' ') + "\r").c_str(), stderr);
    std::fflush(stderr);
}

} // namespace vantorel::archiver
