/*
 * Draws the sub-items of one item in the detail panel and takes new ones. refresh() reads the
 * children from AppState, sets the caption and rebuilds the rows when something they show has
 * changed. The rows hold no live data: a tap on the mark toggles the child in the state, a tap
 * elsewhere changes the panel's selected id, and the drawing catches up at a later refresh().
 * addChild() also writes only to the state and leaves the new row to refresh(), which the owner
 * has to call.
 */
#include "item_detail_children.h"

#include "item_detail_controller.h"
#include "items/item_form_controls.h"
#include "kit/controls/done_check.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/length_limit.h"
#include "kit/icons/item_icons.h"
#include "models/record_limits.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

ItemDetailChildRow::ItemDetailChildRow(AppState& state, const Item& child, QWidget* parent)
    : QFrame(parent), m_state(&state), m_id(child.id)
{
    // Repaints the row when the pointer enters or leaves, which the hover fill in paintEvent()
    // relies on.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    // The right margin keeps the title clear of the chevron, which paintEvent() draws from 22 to 4
    // px before the edge.
    row->setContentsMargins(0, 0, 24, 0);
    row->setSpacing(4);
    const bool done = child.status == ItemStatus::done;
    m_check = new DoneCheck(done, this);
    m_check->setIconSize(20);
    m_check->setFixedSize(32, 32);
    row->addWidget(m_check);
    m_title = new ElidedLabel(1, this);
    QFont font = currentTheme().text.bodyMedium.font();
    font.setStrikeOut(done);
    m_title->setFont(font);
    if (done)
        m_title->setProperty("textRole", QStringLiteral("secondary"));
    m_title->setFullText(child.title);
    row->addWidget(m_title, 1);
    connect(m_check, &DoneCheck::tapped, this, [this] {
        if (m_state)
            (void)m_state->toggleDone(m_id);
    });
}

QString ItemDetailChildRow::title() const
{
    return m_title->fullText();
}

QFont ItemDetailChildRow::titleFont() const
{
    return m_title->font();
}

void ItemDetailChildRow::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.onSurface, 0.05));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    ItemIcons::paint(p, ItemIcon::chevronRight, QRectF(width() - 22, height() / 2.0 - 9, 18, 18), s.outline);
}

void ItemDetailChildRow::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // A press that is dragged off the row and released outside opens nothing.
    if (rect().contains(event->position().toPoint()))
        ItemDetailController::open(m_id);
}

ItemDetailChildren::ItemDetailChildren(AppState& state, QString parentId, QWidget* parent)
    : QWidget(parent), m_state(&state), m_parentId(std::move(parentId))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_caption = makeCaption(QStringLiteral("子任务"), this);
    column->addWidget(m_caption);
    m_rows = new QVBoxLayout();
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    m_input = new QLineEdit(this);
    m_input->setPlaceholderText(QStringLiteral("添加子任务，回车创建"));
    m_input->setAccessibleName(QStringLiteral("添加子任务"));
    addLeadingIcon(m_input, ItemIcon::subItem, QStringLiteral("输入子任务"));
    column->addWidget(m_input);
    m_input->setMaxLength(RecordLimits::kTitleChars);
    tellLengthLimit(m_input, RecordLimits::kTitleChars);
    connect(m_input, &QLineEdit::returnPressed, this, [this] { (void)addChild(); });
}

QString ItemDetailChildren::caption() const
{
    return m_caption->text();
}

QList<ItemDetailChildRow*> ItemDetailChildren::rows() const
{
    QList<ItemDetailChildRow*> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto* row = qobject_cast<ItemDetailChildRow*>(m_rows->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

void ItemDetailChildren::refresh()
{
    const QList<Item> children = m_state ? m_state->childrenOf(m_parentId) : QList<Item>();
    m_caption->setText(children.isEmpty() ? QStringLiteral("子任务")
                                          : QStringLiteral("子任务（") + QString::number(children.size()) +
                                                QStringLiteral("）"));
    // Compares just what a row draws, position by position, so a new order counts as a change
    // while an edited note does not.
    const auto same = [](const QList<Item>& a, const QList<Item>& b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a.at(i).id != b.at(i).id || a.at(i).title != b.at(i).title || a.at(i).status != b.at(i).status)
                return false;
        }
        return true;
    };
    // The panel refreshes at every AppState change; keeping the rows spares a rebuild and any
    // hover or press going on in them.
    if (same(children, m_shown))
        return;
    m_shown = children;
    // takeAt() hands over the layout item but not its widget, so both are released here. The row
    // goes by deleteLater() because the refresh may stem from a tap that this row is still
    // handling.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    // m_state is not null inside the loop: without a state the list is empty.
    for (const Item& child : children)
        m_rows->addWidget(new ItemDetailChildRow(*m_state, child, this));
}

QCoro::Task<void> ItemDetailChildren::addChild()
{
    const QString title = m_input->text().trimmed();
    QPointer<ItemDetailChildren> self(this);
    QPointer<AppState> state = m_state;
    if (title.isEmpty() || !state)
        co_return;
    // Read for the quadrant the child takes over. If the parent is gone, nothing is added and the
    // text stays in the input.
    const std::optional<Item> parent = state->itemById(m_parentId);
    if (!parent)
        co_return;
    NewItemFields fields;
    fields.parentId = m_parentId;
    fields.quadrant = parent->quadrant;
    const Item added = co_await state->addItem(title, fields);
    // The widget may have been destroyed during the wait. A result without an id leaves the text
    // in place, so Enter can try again.
    if (self && !added.id.isEmpty())
        m_input->clear();
}
