/*
 * Builds the tappable strip that sums up shared tasks for one day, or no strip at all when there
 * is nothing to tell. The factory asks the state for both counts, turns them into one sentence and
 * notes the list id if there is exactly one list. Text and id are fixed from then on, so changed
 * counts need a new strip. A tap uses the stored id to choose the page it pushes.
 */
#include "shared_today_strip.h"

#include "app/page_route.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/shared_icons.h"
#include "shared_list_screen.h"
#include "shared_lists_screen.h"
#include "state/shared_list_state.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

SharedTodayStrip* SharedTodayStrip::make(SharedListState* state, QDate day)
{
    if (!state)
        return nullptr;
    const auto [assigned, due] = state->todaySummary(day);
    if (assigned == 0 && due == 0)
        return nullptr;
    // One list gives its id; none or several leave the id empty, which mouseReleaseEvent reads as
    // a request for the overview.
    const QString single = state->lists().size() == 1 ? state->lists().first().id : QString();
    return new SharedTodayStrip(state, textFor(assigned, due), single);
}

QString SharedTodayStrip::textFor(int assigned, int due)
{
    // A count of 0 drops its part and the comma with it: (2, 0) gives "共享清单：指派给你 2 件".
    QStringList parts;
    if (assigned > 0)
        parts.append(QStringLiteral("指派给你 ") + QString::number(assigned) + QStringLiteral(" 件"));
    if (due > 0)
        parts.append(QStringLiteral("今天到期 ") + QString::number(due) + QStringLiteral(" 件"));
    return QStringLiteral("共享清单：") + parts.join(QStringLiteral("，"));
}

SharedTodayStrip::SharedTodayStrip(SharedListState* state, const QString& text, QString singleListId)
    : m_state(state), m_text(text), m_singleListId(std::move(singleListId))
{
    setObjectName(QStringLiteral("sharedTodayStrip"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    const AppThemeData& theme = currentTheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 8, 8);
    row->setSpacing(8);
    auto* icon = new QLabel(this);
    icon->setPixmap(SharedIcons::icon(SharedIcon::people, theme.scheme.primary).pixmap(18, 18));
    row->addWidget(icon);
    auto* label = new ElidedLabel(1, this);
    label->setFullText(text);
    row->addWidget(label, 1);
    auto* action = new QLabel(QStringLiteral("去看看"), this);
    action->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.primary.name()));
    row->addWidget(action);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(ItemIcons::icon(ItemIcon::chevronRight, theme.scheme.primary).pixmap(18, 18));
    row->addWidget(chevron);
}

void SharedTodayStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(currentTheme().scheme.primary, 0.08));
    p.drawRoundedRect(QRectF(rect()), 12, 12);
}

void SharedTodayStrip::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // m_state is a QPointer, so a strip that outlives its state ignores the tap. A release outside
    // the strip cancels it as well.
    if (!m_state || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The cast gives both branches of the conditional a common type, since the two screens are
    // different classes.
    QWidget* page = m_singleListId.isEmpty() ? static_cast<QWidget*>(new SharedListsScreen(m_state))
                                             : new SharedListScreen(m_singleListId, m_state);
    (void)pushPageAndWait(this, page);
}
