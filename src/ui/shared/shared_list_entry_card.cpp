/*
 * Sums up all shared lists in one tappable row and opens the page of lists from it. The
 * constructor settles on a state object and, if there is one, builds the row, connects to its
 * change signal and fills the row once through the same refresh the signal uses. The state is held
 * by a guarded pointer, so the handlers check it before use and do nothing once it is gone.
 */
#include "shared_list_entry_card.h"

#include "app/app_objects.h"
#include "app/page_route.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/shared_icons.h"
#include "shared_list_card.h"
#include "shared_lists_screen.h"
#include "state/shared_list_state.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

SharedListEntryCard::SharedListEntryCard(SharedListState* state, QWidget* parent)
    : QFrame(parent), m_state(state ? state : appObjects().sharedListState)
{
    setObjectName(QStringLiteral("sharedListEntryCard"));
    // Returning here leaves the dot and the summary label null and nothing connected, which is why
    // the accessors test those pointers.
    if (!m_state) {
        setFixedHeight(0);
        hide();
        return;
    }
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(QStringLiteral("共享清单"));
    const AppThemeData& theme = currentTheme();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(SharedIcons::icon(SharedIcon::people, theme.scheme.primary).pixmap(22, 22));
    row->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("共享清单"), this);
    title->setFont(theme.text.bodyLarge.font());
    row->addWidget(title);
    m_dot = newUnseenDot(this);
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    m_summary = new ElidedLabel(1, this);
    m_summary->setObjectName(QStringLiteral("entrySummary"));
    m_summary->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_summary->setProperty("textRole", QStringLiteral("secondary"));
    // The stretch gives the summary all the width that the title and icons leave.
    row->addWidget(m_summary, 1);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(ItemIcons::icon(ItemIcon::chevronRight, theme.scheme.outline).pixmap(20, 20));
    row->addWidget(chevron);
    connect(m_state, &SharedListState::changed, this, &SharedListEntryCard::refresh);
    refresh();
}

QString SharedListEntryCard::summary() const
{
    return m_summary ? m_summary->fullText() : QString();
}

bool SharedListEntryCard::showsUnseenDot() const
{
    // isHidden() reports only an explicit hide, so the answer is right even before the card's
    // window is shown, when isVisible() would be false.
    return m_dot && !m_dot->isHidden();
}

void SharedListEntryCard::refresh()
{
    if (!m_state)
        return;
    const QList<SharedList>& lists = m_state->lists();
    QString text;
    if (lists.isEmpty()) {
        text = QStringLiteral("和家人共用一张待办清单");
    } else {
        int open = 0;
        int mine = 0;
        // Totals run over all lists: open counts of 2 and 1 with own counts of 1 and 0 give 3 open
        // and 1 assigned to the user.
        for (const SharedList& list : lists) {
            open += list.openCount;
            mine += list.mineOpenCount;
        }
        QStringList parts{QString::number(lists.size()) + QStringLiteral(" 张清单")};
        parts.append(open == 0 ? QStringLiteral("都做完了") : QStringLiteral("未完成 ") + QString::number(open));
        if (mine > 0)
            parts.append(QStringLiteral("指派给我 ") + QString::number(mine));
        text = parts.join(QStringLiteral(" · "));
    }
    m_summary->setFullText(text);
    // The dot depends on the unseen count alone, not on how many tasks are open.
    m_dot->setVisible(m_state->unseenCount() > 0);
}

void SharedListEntryCard::paintEvent(QPaintEvent*)
{
    if (!m_state)
        return;
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(underMouse() ? theme.scheme.surfaceContainer : theme.scheme.surfaceContainerLow);
    p.drawRoundedRect(QRectF(rect()), 14, 14);
}

void SharedListEntryCard::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    // The new page gets this card's state, so both show the same lists; the returned task is
    // dropped because nothing here waits for the page to close.
    if (m_state && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        (void)pushPageAndWait(this, new SharedListsScreen(m_state));
}
