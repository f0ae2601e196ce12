// SPDX-License-Identifier: GPL-3.0-or-later
#include "hex_dump_model.h"

#include <algorithm>
#include <cstring>

namespace vantorel::ui {

namespace {
// Smallest capacity, in bytes, of a new text block.
constexpr std::size_t MinimumBlock = 64 * 1024;
}

HexDumpModel::HexDumpModel(QObject* parent)
    : QAbstractListModel(parent) {
}

HexDumpModel::~HexDumpModel() = default;

void HexDumpModel::append(std::string_view line) {
    // A line is never split across blocks: when the last block's free tail is shorter than the
    // line, a new block is started and that tail stays unused.
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().used < line.size()) {
        // With 1 MiB stored the new block holds 128 KiB; the line's own size is the floor, so a
        // single line longer than that still fits whole.
        const std::size_t capacity = std::max({MinimumBlock, m_textBytes / 8, line.size()});
        // firstRow is the row the line about to be stored will get, so each block records the
        // first row it holds.
        m_blocks.push_back(
            {std::make_unique_for_overwrite<char[]>(capacity), capacity, 0, lineCount()});
    }
    Block& block = m_blocks.back();
    std::memcpy(block.text.get() + block.used, line.data(), line.size());
    // The offset counts from the start of this block, not from the start of all the text.
    m_lineStarts.push_back(static_cast<std::uint32_t>(block.used));
    block.used += line.size();
    m_textBytes += line.size();
    m_longestStored = std::max(m_longestStored, line.size());
}

void HexDumpModel::announceNewLines() {
    const int total = lineCount();
    // No new lines: no insertion is signalled, since an insertion from m_announced to total - 1
    // would be an empty, reversed range.
    if (total == m_announced) {
        return;
    }
    beginInsertRows(QModelIndex(), m_announced, total - 1);
    m_announced = total;
    m_longestAnnounced = static_cast<int>(m_longestStored);
    endInsertRows();
}

const HexDumpModel::Block& HexDumpModel::blockOf(int row) const {
    // The first block whose firstRow is above row follows the block holding it; the first block
    // starts at row 0, so for any stored row the step back stays in range.
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), row,
                                        [](int r, const Block& b) { return r < b.firstRow; });
    return *(after - 1);
}

std::string_view HexDumpModel::line(int row) const {
    if (row < 0 || row >= lineCount()) {
        return {};
    }
    const Block& block = blockOf(row);
    const auto index = static_cast<std::size_t>(row);
    const std::size_t start = m_lineStarts[index];
    // A line ends where the next one starts if that one lies in the same block, else at the
    // block's used length.
    const bool lastInBlock = index + 1 == m_lineStarts.size() || &blockOf(row + 1) != &block;
    const std::size_t end = lastInBlock ? block.used : m_lineStarts[index + 1];
    return {block.text.get() + start, end - start};
}

std::size_t HexDumpModel::allocatedBytes() const {
    // Capacities, not sizes: this counts what is reserved, including unused tails and spare vector
    // slots.
    std::size_t bytes = m_blocks.capacity() * sizeof(Block);
    for (const Block& block : m_blocks) {
        bytes += block.capacity;
    }
    return bytes + m_lineStarts.capacity() * sizeof(std::uint32_t);
}

int HexDumpModel::rowCount(const QModelIndex& parent) const {
    // Only announced lines are rows, so the view never sees a line before announceNewLines().
    return parent.isValid() ? 0 : m_announced;
}

QVariant HexDumpModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_announced) {
        return {};
    }
    if (role == LongestLineRole) {
        return m_longestAnnounced;
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    const std::string_view text = line(index.row());
    // Latin-1 turns each byte into one character, so the text keeps its length in bytes.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace vantorel::ui
