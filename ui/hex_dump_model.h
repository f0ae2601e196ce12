// SPDX-License-Identifier: GPL-3.0-or-later
// The lines of the hex-dump list: every data frame read since the program
// started, in reading order, never cleared.
//
// A long reading adds hundreds of thousands of lines, so they are kept as the
// 8-bit text the reader builds (bytes of 128 and above are Latin-1 characters)
// and turned into QString only when the view asks for one. Storage: blocks of
// text, each a run of whole lines laid end to end without separators, plus the
// start offset of every line within its block. A new block is an eighth of the
// text held so far (at least 64 KiB), which bounds the unused tail of the last
// block.
//
// Appending does not tell the view: announceNewLines() does, so a reading can
// add thousands of lines and let the view insert them in one step.
#pragma once

#include <QAbstractListModel>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vantorel::ui {

class HexDumpModel final : public QAbstractListModel {
    Q_OBJECT

public:
    // The length in characters of the longest line the view knows of, for
    // every index: the view makes every row that wide.
    static constexpr int LongestLineRole = Qt::UserRole + 1;

    explicit HexDumpModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(HexDumpModel)
    ~HexDumpModel() override;

    // Stores one line; the view learns of it at the next announceNewLines().
    void append(std::string_view line);
    // Tells the view of every line stored since the last call.
    void announceNewLines();

    // Lines stored, announced or not.
    int lineCount() const { return static_cast<int>(m_lineStarts.size()); }
    // The longest line announced so far, in characters.
    int longestLineLength() const { return m_longestAnnounced; }
    std::string_view line(int row) const;

    // Bytes of text stored, and bytes the model holds for it (blocks, offsets).
    std::size_t textBytes() const { return m_textBytes; }
    std::size_t allocatedBytes() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct Block {
        std::unique_ptr<char[]> text;
        std::size_t capacity = 0;
        std::size_t used = 0;
        int firstRow = 0;
    };

    const Block& blockOf(int row) const;

    std::vector<Block> m_blocks;
    std::vector<std::uint32_t> m_lineStarts;
    std::size_t m_textBytes = 0;
    int m_announced = 0;
    std::size_t m_longestStored = 0;
    int m_longestAnnounced = 0;
};

} // namespace vantorel::ui
