/*
 * Shows a search field above either a list of matching items or an empty-state message. Each text
 * change and each change of the app state leads to _buildList(), which runs the search again,
 * hands the hits to the model and picks the visible page of the stack. The delegate paints each
 * row from a pointer into the model's own list, so the hits are not copied for drawing. A click on
 * a row opens that item in the editor sheet.
 */
#include "item_search_page.h"

#include "items/item_editor_sheet.h"
#include "kit/controls/empty_state.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/app_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/paint/skin_background.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kRowHeightItemSearchPage = 64;
// Custom role under which the model hands the delegate a pointer to the whole hit.
constexpr int kHitRole = Qt::UserRole + 1;

// Tints the icon of items that are not done; done items use the theme's primary colour instead.
// The values equal those in QuadrantChips::dotColor().
QColor openIconColor(Quadrant quadrant)
{
    switch (quadrant) {
    case Quadrant::importantUrgent:
        return QColor(0xE5, 0x48, 0x4D);
    case Quadrant::importantNotUrgent:
        return QColor(0x3E, 0x63, 0xDD);
    case Quadrant::notImportantUrgent:
        return QColor(0xF5, 0xA6, 0x23);
    case Quadrant::notImportantNotUrgent:
    case Quadrant::unsorted:
        break;
    }
    return QColor(0x8B, 0x8D, 0x98);
}

// A result: the status icon, the title (struck through when done) and the subtitle, a 1 px divider below.
class HitDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is the same for each row, which setUniformItemSizes() on the list relies on.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kRowHeightItemSearchPage};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The pointer leads into the model's list and is valid only until the next reset, so it is
        // used within this call and not kept.
        const auto* hit = static_cast<const ItemSearchHit*>(index.data(kHitRole).value<const void*>());
        if (!hit)
            return;
        const AppThemeData& theme = currentTheme();
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
            p->fillRect(r, withAlpha(theme.scheme.onSurface, 0.05));
        const bool done = hit->item.status == ItemStatus::done;
        // Centred vertically: (64 - 24) / 2 leaves 20 px above and below the icon.
        const QRectF iconBox(r.left() + 16, r.top() + (kRowHeightItemSearchPage - 24) / 2.0, 24, 24);
        if (done)
            ItemIcons::paint(*p, ItemIcon::checkCircle, iconBox, theme.scheme.primary);
        else
            ItemIcons::paint(*p, hit->hasChildren ? ItemIcon::folder : ItemIcon::ring, iconBox,
                             openIconColor(hit->item.quadrant));
        // The text starts after a 16 px margin, the 24 px icon and a 16 px gap, 56 in total. In a
        // row 360 px wide that begins at 0, right() is 359, so the text gets 359 - 16 - 56 = 287
        // px. The minimum of 10 keeps the width positive in very narrow rows.
        const int left = r.left() + 56;
        const int width = std::max(10, r.right() - 16 - left);
        QFont titleFont = theme.text.bodyLarge.font();
        titleFont.setStrikeOut(done);
        const QFontMetrics titleMetrics(titleFont);
        p->setFont(titleFont);
        p->setPen(theme.scheme.onSurface);
        p->drawText(QRect(left, r.top() + 10, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    elidedLine(titleMetrics, hit->item.title, width));
        const QFont subFont = theme.text.bodySmall.font();
        const QFontMetrics subMetrics(subFont);
        p->setFont(subFont);
        p->setPen(theme.scheme.onSurfaceVariant);
        // The title begins at 10 and the subtitle at 12 plus the title's height, which leaves 2 px
        // between them.
        p->drawText(QRect(left, r.top() + 12 + titleMetrics.height(), width, subMetrics.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, elidedLine(subMetrics, hit->subtitle(), width));
        // r.bottom() is the last pixel line inside the row, so the divider is not painted over by
        // the next row.
        p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), theme.controls.divider);
        p->restore();
    }
};

} // namespace

// Owns the current hits and exposes them as a flat list. The list is only ever replaced as a
// whole, through reset().
class ItemSearchModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void reset(QList<ItemSearchHit> hits)
    {
        // The swap has to sit between these two calls, so that views drop their old indexes and
        // with them the pointers obtained through kHitRole.
        beginResetModel();
        m_hits = std::move(hits);
        endResetModel();
    }
    const ItemSearchHit& at(int row) const { return m_hits.at(row); }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_hits.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_hits.size())
            return {};
        const ItemSearchHit& hit = m_hits.at(index.row());
        // Hands out the address of the stored element, not of a copy. It must therefore come from
        // m_hits itself, which is why hit is a reference.
        if (role == kHitRole)
            return QVariant::fromValue(static_cast<const void*>(&hit));
        if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            return hit.item.title;
        return {};
    }

private:
    QList<ItemSearchHit> m_hits;
};

ItemSearchDelegate::ItemSearchDelegate(AppState& state, const QString& fieldLabel, QWidget* parent)
    : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("itemSearch"));
    const AppThemeData& theme = currentTheme();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::capture, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(content);
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 8, 8, 8);
    row->setSpacing(4);
    m_back = new QToolButton(bar);
    m_back->setFixedSize(40, 40);
    m_back->setAutoRaise(true);
    m_back->setIcon(ItemIcons::icon(ItemIcon::close, theme.scheme.onSurface));
    m_back->setToolTip(QStringLiteral("关闭搜索"));
    m_back->setAccessibleName(QStringLiteral("关闭搜索"));
    m_field = new QLineEdit(bar);
    m_field->setPlaceholderText(fieldLabel);
    m_field->setAccessibleName(fieldLabel);
    m_clear = new QToolButton(bar);
    m_clear->setFixedSize(40, 40);
    m_clear->setAutoRaise(true);
    m_clear->setIcon(ItemIcons::icon(ItemIcon::close, theme.scheme.onSurfaceVariant));
    m_clear->setToolTip(QStringLiteral("清除"));
    m_clear->setAccessibleName(QStringLiteral("清除"));
    row->addWidget(m_back);
    row->addWidget(m_field, 1);
    row->addWidget(m_clear);
    column->addWidget(bar);

    auto* body = new QWidget(content);
    m_stack = new QStackedLayout(body);
    m_emptyHost = new QWidget(body);
    auto* emptyColumn = new QVBoxLayout(m_emptyHost);
    emptyColumn->setContentsMargins(24, 0, 24, 120);
    // The first widget added to a stacked layout becomes the current one, so the page starts on
    // the empty side.
    m_stack->addWidget(m_emptyHost);
    m_results = new QListView(body);
    // The view does not take ownership of its model or its delegate, so both get the view as
    // parent and are deleted with it.
    m_model = new ItemSearchModel(m_results);
    m_results->setModel(m_model);
    m_results->setObjectName(QStringLiteral("searchResults"));
    m_results->setFrameShape(QFrame::NoFrame);
    // Without mouse tracking, move events arrive only while a button is held; the hover background
    // in the delegate depends on them.
    m_results->setMouseTracking(true);
    m_results->setUniformItemSizes(true);
    m_results->setItemDelegate(new HitDelegate(m_results));
    m_results->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_stack->addWidget(m_results);
    column->addWidget(body, 1);

    connect(m_back, &QToolButton::clicked, this, &ItemSearchDelegate::backRequested);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_field->clear();
        m_field->setFocus();
    });
    // textChanged also fires for changes made by code, so setQuery() and the clear button need no
    // search call of their own.
    connect(m_field, &QLineEdit::textChanged, this, &ItemSearchDelegate::_buildList);
    connect(m_results, &QListView::clicked, this, [this](const QModelIndex& index) { openResult(index.row()); });
    // Repeats the search with the same text, so edits made elsewhere show up in the open results.
    connect(&state, &AppState::changed, this, &ItemSearchDelegate::_buildList);
    // Nothing has been typed yet, so this first run puts up the prompt.
    _buildList();
}

void ItemSearchDelegate::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_field->setFocus();
}

void ItemSearchDelegate::setQuery(const QString& text)
{
    m_field->setText(text);
}

int ItemSearchDelegate::resultCount() const
{
    return m_model->rowCount();
}

// The row must be below resultCount(); at() does no recovery for a bad index. The reference ends
// with the next rebuild of the list, so copy the hit to keep it longer.
const ItemSearchHit& ItemSearchDelegate::hitAt(int row) const
{
    return m_model->at(row);
}

// Rows out of range are ignored. The item is passed by value to showItemEditor(), so the list can
// be rebuilt while the sheet is open without affecting it.
void ItemSearchDelegate::openResult(int row)
{
    if (!m_state || row < 0 || row >= m_model->rowCount())
        return;
    (void)showItemEditor(this, *m_state, m_model->at(row).item);
}

// Ends in one of three displays: the prompt when there is no query, a message when nothing
// matches, or the results. The model is emptied in the first two as well, so resultCount() gives 0
// while the list is hidden.
void ItemSearchDelegate::_buildList()
{
    if (!m_state)
        return;
    const QString typed = m_field->text();
    // The clear button follows the raw text, while the search follows the query derived from it.
    // Text that yields an empty query can thus still be cleared.
    m_clear->setVisible(!typed.isEmpty());
    if (itemSearchQuery(typed).isEmpty()) {
        m_model->reset({});
        showEmpty(ItemIcons::icon(ItemIcon::search), QStringLiteral("搜索事项"), QStringLiteral("输入关键词，匹配标题或备注"));
        return;
    }
    QList<ItemSearchHit> hits = searchItems(*m_state, typed);
    if (hits.isEmpty()) {
        m_model->reset({});
        showEmpty(ItemIcons::icon(ItemIcon::searchOff), QStringLiteral("没有匹配「") + typed + QStringLiteral("」的事项"),
                  QStringLiteral("换个关键词试试"));
        return;
    }
    m_model->reset(std::move(hits));
    m_stack->setCurrentWidget(m_results);
}

// Shows a message page, reusing the present widget when the title is the same. Comparing titles is
// enough because each title used here goes with one icon and one subtitle.
void ItemSearchDelegate::showEmpty(const QIcon& icon, const QString& title, const QString& subtitle)
{
    if (m_empty && m_emptyTitle == title) {
        m_stack->setCurrentWidget(m_emptyHost);
        return;
    }
    // deleteLater() waits for the event loop, so the old widget is hidden first; otherwise it
    // would share the layout with the new one for a moment. Typing from "ab" to "abc" without a
    // match comes through here, as the title quotes the text.
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
    }
    EmptyStateContent content;
    content.icon = icon;
    content.title = title;
    content.subtitle = subtitle;
    m_empty = new EmptyState(content, m_emptyHost);
    m_emptyHost->layout()->addWidget(m_empty);
    m_emptyTitle = title;
    m_stack->setCurrentWidget(m_emptyHost);
}
