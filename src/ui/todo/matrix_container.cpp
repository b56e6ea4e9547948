/*
 * Shows one group of matrix items as a header, a hint and a scrolling strip of chips, or an empty
 * text when there are none. setItems matches a new list against the chips already made, keeps
 * those that would look the same and makes a limited number of others; growAsRead calls back later
 * for further batches. The chip at index i belongs to the item at index i, and both paths rely on
 * it. Two highlight flags, set from outside, change the painted frame and the tray's empty text.
 */
#include "matrix_container.h"

#include "items/quadrant_info.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/empty_state.h"
#include "kit/icons/item_icons.h"
#include "kit/pages/grow_as_read.h"
#include "matrix_chip.h"
#include "matrix_drag.h"
#include "state/app_state.h"
#include "state/capture_list.h"
#include "state/matrix_model.h"
#include "theme/card_painter.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"
#include "utils/logical_day.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <algorithm>

namespace {

QColor quadrantColor(Quadrant quadrant)
{
    return QColor::fromRgba(QuadrantInfo::readableColor(quadrant, ThemeBrightness::light));
}

// The chips' own strip: it draws the insertion bar of a hovered chip in the gap beside it.
class ChipStrip final : public QWidget {
public:
    explicit ChipStrip(bool horizontal) : m_horizontal(horizontal) { setAutoFillBackground(false); }

protected:
    // The strip paints beneath its children, so a bar shows only in the gaps. Hidden chips may
    // still be waiting for deletion.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentTheme().scheme.primary);
        for (QObject* child : children()) {
            auto* chip = qobject_cast<MatrixChip*>(child);
            if (!chip || !chip->hover() || chip->isHidden())
                continue;
            const QRect g = chip->geometry();
            QRectF bar;
            if (m_horizontal) {
                // QRect::right() is one less than left plus width, hence the + 1. A chip at 100
                // that is 150 wide ends at 250, so its bar runs from 253.5 to 256.5 after it, or
                // from 93.5 to 96.5 before it.
                const double x = chip->after() ? g.right() + 1 + 5 - 1.5 : g.left() - 5 - 1.5;
                bar = QRectF(x, g.top() + 2, 3, g.height() - 4);
            } else {
                // Centres the 3 px bar in the 8 px gap: a chip from 6 to 54 gets it at 56.5 to
                // 59.5 below or 0.5 to 3.5 above, where the strip's 6 px margin still has room for
                // it.
                const double y = chip->after() ? g.bottom() + 1 + 4 - 1.5 : g.top() - 4 - 1.5;
                bar = QRectF(g.left(), y, g.width(), 3);
            }
            p.drawRoundedRect(bar, 2, 2);
        }
    }

private:
    bool m_horizontal;
};

} // namespace

MatrixContainer::MatrixContainer(AppState& state, Quadrant quadrant, MatrixDrag* drag, QWidget* parent)
    : QWidget(parent), m_state(&state), m_quadrant(quadrant), m_drag(drag)
{
    const AppThemeData& theme = currentTheme();
    const bool tray = isTray();
    setObjectName(tray ? QStringLiteral("matrixTray") : QStringLiteral("matrixCell"));
    auto* column = new QVBoxLayout(this);
    const int inset = tray ? 12 : 8;
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(0);

    auto* headerRow = new QHBoxLayout;
    headerRow->setSpacing(8);
    if (tray) {
        auto* icon = new QLabel(this);
        icon->setPixmap(ItemIcons::icon(ItemIcon::inbox, theme.scheme.onSurfaceVariant).pixmap(18, 18));
        headerRow->addWidget(icon);
    } else {
        auto* dot = new QLabel(this);
        // Drawn at 20 device pixels, shown as 10 px. The ratio is set after painting, since a
        // painter opened on a pixmap with ratio 2 would double the ellipse.
        QPixmap pixmap(20, 20);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(quadrantColor(quadrant));
        p.drawEllipse(QRectF(0, 0, 20, 20));
        p.end();
        pixmap.setDevicePixelRatio(2);
        dot->setPixmap(pixmap);
        headerRow->addWidget(dot);
    }
    m_header = new QLabel(this);
    m_header->setFont(theme.text.titleSmall.font());
    headerRow->addWidget(m_header);
    m_count = new QLabel(this);
    m_count->setProperty("textRole", QStringLiteral("secondary"));
    if (tray) {
        auto* hint = new ElidedLabel(1, this);
        hint->setFullText(QStringLiteral("拖进下方象限即可归类"));
        hint->setProperty("textRole", QStringLiteral("secondary"));
        m_hint = hint;
        headerRow->addWidget(m_hint, 1);
    } else {
        headerRow->addStretch(1);
        headerRow->addWidget(m_count);
    }
    column->addLayout(headerRow);
    if (!tray) {
        m_hint = new QLabel(MatrixModel::cellHint(quadrant), this);
        m_hint->setFont(theme.text.bodySmall.font());
        m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(quadrantColor(quadrant).name()));
        column->addWidget(m_hint);
    }
    column->addSpacing(8);

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_scroll = new QScrollArea(body);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setHorizontalScrollBarPolicy(tray ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(tray ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    m_strip = new ChipStrip(tray);
    m_stripLayout = new QBoxLayout(tray ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, m_strip);
    m_stripLayout->setContentsMargins(tray ? 8 : 0, tray ? 0 : 6, tray ? 8 : 0, tray ? 0 : 6);
    m_stripLayout->setSpacing(8);
    // Keeps a few chips packed at the start. It must stay the last entry, because chips are
    // inserted at count() - 1.
    m_stripLayout->addStretch(1);
    m_scroll->setWidget(m_strip);
    // setWidget turns the background filling on; the container paints its own.
    m_strip->setAutoFillBackground(false);
    // The order of adding matters: setItems picks page 0 for the chips and page 1 for the empty
    // text by number.
    m_stack->addWidget(m_scroll);
    if (tray) {
        m_emptyText = new QLabel(body);
        m_emptyText->setAlignment(Qt::AlignCenter);
        m_emptyText->setProperty("textRole", QStringLiteral("secondary"));
        m_stack->addWidget(m_emptyText);
        // A thin bar under the 56 px strip, so a mouse can reach chips beyond the width.
        body->setFixedHeight(kStripHeight + kTrayBarHeight);
        m_scroll->setStyleSheet(
            QStringLiteral("QScrollBar:horizontal { background: transparent; height: %1px; margin: 0 2px; }"
                           "QScrollBar::handle:horizontal { background: %2; border-radius: 2px; min-width: 24px; }"
                           "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                           "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }")
                .arg(kTrayBarHeight)
                .arg(withAlpha(theme.scheme.onSurface, 0.25).name(QColor::HexArgb)));
    } else {
        EmptyStateContent empty;
        empty.icon = ItemIcons::icon(ItemIcon::moveToInbox);
        empty.title = QStringLiteral("拖事项到这里");
        empty.compact = true;
        m_emptyState = new EmptyState(empty, body);
        m_stack->addWidget(m_emptyState);
    }
    column->addWidget(body, tray ? 0 : 1);

    // Only counts the change; the chips are compared with this number at the next setItems.
    // m_builtTheme starts at -1, so it cannot match before the first one.
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] { ++m_themeGeneration; });
    growAsRead(m_scroll, tray ? Qt::Horizontal : Qt::Vertical, 300, [this] {
        if (m_chips.size() >= m_items.size())
            return false;
        appendChips(kBatch);
        return true;
    });
    refreshTexts();
}

// The order of steps matters: old chips are matched while m_chips is intact, the unmatched ones
// go, then the layout is refilled.
void MatrixContainer::setItems(ItemView items)
{
    if (!m_state)
        return;
    // A list grown by scrolling does not shrink back to its first batch: with 50 items, a first
    // batch of 8 and 28 chips, 28 remain; with 10 items, 10.
    const int keep = std::min(int(items.size()), std::max(firstBatch(), int(m_chips.size())));
    const QDate day = LogicalDay::today();
    const DateTime now = clockNow();
    const qint64 minute = now.toMSecsSinceEpoch() / 60'000;
    const bool sameLook = m_builtTheme == m_themeGeneration && m_builtDay == day;
    const bool sameMinute = sameLook && m_builtMinute == minute;
    QHash<QString, int> madeAt;
    if (sameLook) {
        for (int i = 0; i < m_chips.size(); ++i)
            madeAt.insert(m_chips.at(i)->item().id, i);
    }
    QList<MatrixChip*> chips(keep, nullptr);
    for (int i = 0; i < keep; ++i) {
        const Item& item = items.at(i);
        // Taking a chip leaves null in its old slot, so the next loop can tell the leftovers. Ids
        // therefore have to be unique within a list.
        const auto found = madeAt.constFind(item.id);
        // A due line turns red when its deadline passes; the rest of it follows the day.
        if (found != madeAt.cend() && sameItem(m_chips.at(*found)->item(), item) &&
            (sameMinute || !deadlinePassedBetween(item, m_builtAt, now)))
            chips[i] = std::exchange(m_chips[*found], nullptr);
    }
    for (MatrixChip* chip : std::as_const(m_chips)) {
        if (!chip)
            continue;
        // removeWidget only ends the layout's hold, so the chip is hidden at once. deleteLater
        // lets a chip that is still handling an event finish before it goes.
        m_stripLayout->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    m_chips.clear();
    m_items = std::move(items);
    m_builtTheme = m_themeGeneration;
    m_builtDay = day;
    m_builtMinute = minute;
    m_builtAt = now;
    // Kept chips leave the layout too. With only the stretch left, inserting each chip before it
    // gives exactly the order of m_items.
    for (MatrixChip* chip : std::as_const(chips)) {
        if (chip)
            m_stripLayout->removeWidget(chip);
    }
    for (int i = 0; i < keep; ++i) {
        MatrixChip* chip = chips.at(i);
        if (!chip) {
            chip = new MatrixChip(*m_state, m_items.at(i), isTray(), m_drag, m_strip);
            ++m_chipsMade;
        }
        // Before the stretch at the end.
        m_stripLayout->insertWidget(m_stripLayout->count() - 1, chip, 0, isTray() ? Qt::AlignVCenter : Qt::Alignment());
        chip->show();
        m_chips.append(chip);
    }
    m_stack->setCurrentIndex(m_items.isEmpty() ? 1 : 0);
    refreshTexts();
}

int MatrixContainer::firstBatch() const
{
    // Cells share the window's height two by two; the tray runs across its width.
    const int reach = isTray() ? window()->width() / (MatrixChip::kTrayWidth + 8)
                               : window()->height() / 2 / (MatrixChip::kHeight + 8);
    // One more than fits, for the chip cut off at the edge. A 1200 px wide window gives the tray
    // 1200 / 158 = 7, so 8; an 800 px high one gives a cell 400 / 56 = 7, so 8.
    return std::clamp(reach + 1, 1, kBatch);
}

// Goes on from the first item without a chip: 45 items with 20 chips grow to 40, then 45. The
// m_built stamps stay as they were, so chips added after a theme change are remade with the others
// at the next setItems.
void MatrixContainer::appendChips(int count)
{
    if (!m_state)
        return;
    const int end = std::min(int(m_items.size()), int(m_chips.size()) + count);
    for (int i = int(m_chips.size()); i < end; ++i) {
        auto* chip = new MatrixChip(*m_state, m_items.at(i), isTray(), m_drag, m_strip);
        ++m_chipsMade;
        // Before the stretch at the end.
        m_stripLayout->insertWidget(m_stripLayout->count() - 1, chip, 0, isTray() ? Qt::AlignVCenter : Qt::Alignment());
        chip->show();
        m_chips.append(chip);
    }
}

QList<MatrixChip*> MatrixContainer::chips() const
{
    return m_chips;
}

// Null also for an item whose batch has not been made yet.
MatrixChip* MatrixContainer::chipFor(const QString& id) const
{
    for (MatrixChip* chip : m_chips) {
        if (chip->item().id == id)
            return chip;
    }
    return nullptr;
}

// Called again on each pointer move over a chip, so an unchanged flag returns before any repaint.
void MatrixContainer::setOverChip(bool over)
{
    if (over == m_overChip)
        return;
    m_overChip = over;
    refreshTexts();
    update();
}

void MatrixContainer::setHoveredItself(bool hover)
{
    if (hover == m_hoverSelf)
        return;
    m_hoverSelf = hover;
    refreshTexts();
    update();
}

QString MatrixContainer::headerText() const
{
    return m_header->text();
}

QString MatrixContainer::hintText() const
{
    if (isTray())
        return m_items.isEmpty() ? QString() : static_cast<ElidedLabel*>(m_hint)->fullText();
    return m_hint->text();
}

QString MatrixContainer::emptyText() const
{
    if (!m_items.isEmpty())
        return {};
    // The cell's words repeat the title given to EmptyState in the constructor; change both
    // together.
    return isTray() ? m_emptyText->text() : QStringLiteral("拖事项到这里");
}

// Has to run after m_items or a highlight flag changes. The tray counts in its title, 0 included;
// a cell leaves its count blank at 0.
void MatrixContainer::refreshTexts()
{
    if (isTray()) {
        m_header->setText(QStringLiteral("未归类（%1）").arg(m_items.size()));
        m_hint->setVisible(!m_items.isEmpty());
        m_emptyText->setText(isHighlighted() ? QStringLiteral("松手放回未归类")
                                             : QStringLiteral("「待办」里未归类的事项会出现在这里"));
    } else {
        m_header->setText(QuadrantInfo::label(m_quadrant));
        m_count->setText(m_items.isEmpty() ? QString() : QString::number(m_items.size()));
    }
}

void MatrixContainer::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    const QColor base =
        theme.scheme.surfaceContainerHighest.isValid() ? theme.scheme.surfaceContainerHighest : theme.scheme.surface;
    const QColor accent = quadrantColor(m_quadrant);
    QColor fill;
    QColor border;
    double borderWidth = 1;
    if (isHighlighted()) {
        fill = withAlpha(accent, 0.12);
        border = accent;
        borderWidth = 2;
    } else {
        fill = withAlpha(base, isTray() ? 0.5 : 0.35);
        border = isTray() ? QColor(Qt::transparent) : withAlpha(accent, 0.35);
    }
    // A card face whose outline runs 16 px round the corners: drawn from the card painter's pictures.
    CardStyle face;
    // Half the outline's width goes on top: 16.5 for the usual 1 px, 17 for the 2 px of a
    // highlight, so the line's middle keeps the same curve.
    face.radius = 16 + borderWidth / 2;
    face.fill = fill;
    face.outline = border;
    face.outlineWidth = borderWidth;
    QPainter p(this);
    paintCard(p, QRectF(rect()), face);
}
