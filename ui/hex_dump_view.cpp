// SPDX-License-Identifier: GPL-3.0-or-later
#include "hex_dump_view.h"

#include "hex_dump_model.h"
#include "window_style.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <vector>

namespace vantorel::ui {

namespace {

// Gap, in pixels, between each viewport edge and the hint's text.
constexpr int PlaceholderMargin = 8;

// Every row takes the width of the longest line, so a short first or last line
// does not narrow the list (the view measures one row and gives every row its
// size).
class LongestLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The row is widened by the character count it lacks times the advance of '0', which in the
    // fixed-pitch font is every character's: with 80 as the longest, 60 in this row and 8 px per
    // character, 160 px are added.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const int longest = index.data(HexDumpModel::LongestLineRole).toInt();
        const int length = static_cast<int>(index.data(Qt::DisplayRole).toString().size());
        if (longest > length) {
            size.rwidth() += (longest - length) * option.fontMetrics.horizontalAdvance(u'0');
        }
        return size;
    }
};

} // namespace

HexDumpView::HexDumpView(QWidget* parent)
    : QListView(parent)
    , m_copyAction(new QAction(QStringLiteral("&Copy"), this)) {
    setFont(fixedPitchFont());
    // The view measures a single row and gives every row its size, which is why the delegate has
    // to answer with the longest line's width for any index.
    setUniformItemSizes(true);
    // Without eliding, long lines are not cut short with an ellipsis; the horizontal scroll bar
    // reaches their ends instead.
    setTextElideMode(Qt::ElideNone);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new LongestLineDelegate(this));

    m_copyAction->setObjectName(QStringLiteral("copyHexDumpAction"));
    m_copyAction->setShortcut(QKeySequence::Copy);
    // Shortcuts fire only while the list or a child has focus, so Ctrl+C and Ctrl+A elsewhere in
    // the window are left to other widgets.
    m_copyAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(m_copyAction, &QAction::triggered, this, &HexDumpView::copySelection);
    addAction(m_copyAction);
    auto* selectAll = new QAction(QStringLiteral("Select &All"), this);
    selectAll->setObjectName(QStringLiteral("selectAllHexDumpAction"));
    selectAll->setShortcut(QKeySequence::SelectAll);
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAll, &QAction::triggered, this, &QListView::selectAll);
    addAction(selectAll);
    // The context menu lists the actions added to the widget: Copy and Select All.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

HexDumpView::~HexDumpView() = default;

void HexDumpView::setPlaceholderText(const QString& text) {
    m_placeholder = text;
    viewport()->update();
}

QString HexDumpView::selectedText() const {
    // Without a model or a selection model there is nothing to copy.
    if (model() == nullptr || selectionModel() == nullptr) {
        return {};
    }
    // Ranges, not indexes: a selection of every line of a long reading would
    // otherwise make an index object per line.
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row) {
            rows.push_back(row);
        }
    }
    // Ranges may overlap and come in the order they were selected, so sorting gives list order and
    // unique drops rows counted twice.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QString text;
    for (const int row : rows) {
        text += model()->index(row, 0).data().toString() + u'\n';
    }
    return text;
}

void HexDumpView::copySelection() {
    const QString text = selectedText();
    // An empty selection gives empty text, and the clipboard keeps what it held.
    if (!text.isEmpty()) {
        QGuiApplication::clipboard()->setText(text);
    }
}

void HexDumpView::layoutNow() {
    // Runs the layout the view has queued, instead of waiting for the event loop.
    executeDelayedItemsLayout();
}

void HexDumpView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // The hint is drawn after the base painting, over the empty viewport, only while there is hint
    // text and no row (or no model) to show.
    if (m_placeholder.isEmpty() || (model() != nullptr && model()->rowCount(rootIndex()) > 0)) {
        return;
    }
    QPainter painter(viewport());
    painter.setPen(colourFromBgr(GreyText));
    painter.setFont(windowFont());
    // The viewport less the margin on each side, with words wrapped at its width.
    painter.drawText(viewport()->rect().adjusted(PlaceholderMargin, PlaceholderMargin,
                                                 -PlaceholderMargin, -PlaceholderMargin),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_placeholder);
}

} // namespace vantorel::ui
