/*
 * Frames one goal as a themed card and holds the widget that shows its content, either a circle
 * card or a compact row. display() picks that widget, swaps it when the goal changes kind and
 * forwards goal and context to it. The card paints its own background and shadow, with content
 * margins that have to agree with the painted rectangle. A single-shot timer started on press
 * tells a tap from a long press, and both end in the stored actions.
 */
#include "checkin_tab_goal_card.h"

#include "checkin_tab_circle_card.h"
#include "checkin_tab_compact_row.h"
#include "theme/app_tokens.h"
#include "theme/card_painter.h"
#include "theme/theme_controller.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

CheckinGoalCard::CheckinGoalCard(const QString& goalId, CheckinCardActions actions, QWidget* parent)
    : QFrame(parent), m_goalId(goalId), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("checkin-goal-") + goalId);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    m_press = new QTimer(this);
    m_press->setSingleShot(true);
    m_press->setInterval(kLongPressMs);
    connect(m_press, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        _onLongPress();
    });
    updateMargins();
}

void CheckinGoalCard::display(const CheckinGoal& goal, const CheckinCardContext& context)
{
    // m_shown lets the first call through even if the goal and context equal the
    // default-constructed members; without it no content widget would be created.
    if (m_shown && goal == m_goal && context == m_context)
        return;
    m_shown = true;
    ++m_updates;
    m_goal = goal;
    m_context = context;
    const bool circle = isCircle(goal);
    // After the first display() exactly one of the two widgets exists. A shared goal with one
    // member uses the row; when memberCount reaches 2, the row is deleted and the circle card
    // takes its place.
    if (circle && !m_circle) {
        delete m_compact;
        m_compact = nullptr;
        m_circle = new CheckinCircleCard(m_goalId, m_actions, this);
        layout()->addWidget(m_circle);
    } else if (!circle && !m_compact) {
        delete m_circle;
        m_circle = nullptr;
        m_compact = new CheckinCompactRow(m_goalId, m_actions, this);
        layout()->addWidget(m_compact);
    }
    if (m_circle)
        m_circle->display(goal, context);
    else
        m_compact->display(goal, context);
    update();
}

void CheckinGoalCard::restyle()
{
    updateMargins();
    if (m_circle)
        m_circle->restyle();
    if (m_compact)
        m_compact->restyle();
}

QColor CheckinGoalCard::fillColor() const
{
    const AppThemeData& theme = currentTheme();
    if (m_circle && m_goal.allMembersDoneToday()) {
        QColor tint = AppSemanticColors::of(theme).success;
        const QColor base = theme.card.fill;
        // The success colour at 8 % over the card.
        const double a = 0.08;
        // Mixes each channel separately and keeps the card's own alpha: a base red of 1.0 with a
        // tint red of 0.2 gives 0.92 + 0.016 = 0.936.
        return QColor::fromRgbF(float(base.redF() * (1 - a) + tint.redF() * a),
                                float(base.greenF() * (1 - a) + tint.greenF() * a),
                                float(base.blueF() * (1 - a) + tint.blueF() * a), base.alphaF());
    }
    return theme.card.fill;
}

// A hard shadow takes room on the right and bottom only, other shadows on all four sides, just as
// in paintEvent(). With a shadow margin of 3.2, m is 4: the hard case gives 14, 12, 18, 16 and the
// other 18, 16, 18, 16. Rounding up keeps the content at least 14 and 12 pixels inside the painted
// edge.
void CheckinGoalCard::updateMargins()
{
    const CardStyle& card = currentTheme().card;
    const int m = int(std::ceil(shadowMargin(card)));
    if (card.hardShadow)
        setContentsMargins(14, 12, 14 + m, 12 + m);
    else
        setContentsMargins(14 + m, 12 + m, 14 + m, 12 + m);
}

bool CheckinGoalCard::event(QEvent* event)
{
    const bool handled = QFrame::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        updateMargins();
    return handled;
}

void CheckinGoalCard::paintEvent(QPaintEvent*)
{
    CardStyle card = currentTheme().card;
    card.fill = fillColor();
    const double m = shadowMargin(card);
    QPainter p(this);
    const QRectF r = card.hardShadow ? QRectF(rect()).adjusted(0, 0, -m, -m) : QRectF(rect()).adjusted(m, m, -m, -m);
    paintCard(p, r, card);
}

void CheckinGoalCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mousePressEvent(event);
        return;
    }
    m_longPressed = false;
    m_press->start();
    event->accept();
}

void CheckinGoalCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    // Read before stop(), which would clear it. Released inside the card after 300 ms, the timer
    // is still active and the press is a tap; after 600 ms it has fired and the long press has
    // already been handled. A release outside the card does nothing more than stop the timer.
    const bool wasPressed = m_press->isActive();
    m_press->stop();
    if (wasPressed && !m_longPressed && rect().contains(event->position().toPoint()))
        _onTap();
    event->accept();
}

void CheckinGoalCard::contextMenuEvent(QContextMenuEvent* event)
{
    _onLongPress();
    event->accept();
}

void CheckinGoalCard::_onTap()
{
    if (m_actions.open)
        m_actions.open(m_goalId);
}

void CheckinGoalCard::_onLongPress()
{
    // Only a goal checked today has a note to write.
    if (m_goal.checkedToday && m_actions.editNote)
        m_actions.editNote(m_goalId);
}
