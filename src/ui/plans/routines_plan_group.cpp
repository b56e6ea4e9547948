/*
 * Builds one plan's block in the routines list: a clickable header, cards for the routines active
 * today, and a fold row for those that start later. The constructor lays the block out once from
 * the values it is given and has no update path, so a change of plan, day or fold state needs a
 * new group. Card signals are passed on as the group's own, while eventFilter() turns clicks on
 * the header and the fold row into planRequested and foldToggled. The group changes neither plan
 * nor fold state itself; whoever listens must act and rebuild.
 */
#include "routines_plan_group.h"

#include "kit/controls/elided_label.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/today_icons.h"
#include "plans/wish_plan_engine.h"
#include "routines_cards.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Writes the alpha as well as red, green and blue, so a translucent theme colour stays
// translucent; QColor::name() would drop it.
void setTextColorRoutinesPlanGroup(QLabel* label, const QColor& color)
{
    label->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                             .arg(color.red())
                             .arg(color.green())
                             .arg(color.blue())
                             .arg(color.alpha()));
}

QLabel* iconLabel(const QIcon& icon, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(icon.pixmap(size, size));
    return label;
}

} // namespace

// The checks run in order of precedence: a paused plan reads as paused whatever the date, and only
// a day from startDate to endDate(), both included, gets as far as the phase text.
QString RoutinePlanGroup::statusLine(const WishPlan& plan, QDate today)
{
    if (plan.status == WishPlanStatus::paused)
        return QStringLiteral("已暂停");
    if (today < plan.startDate)
        return WishPlanEngine::md(plan.startDate) + QStringLiteral(" 开始");
    if (today > plan.endDate())
        return QStringLiteral("计划的日子已走完");
    const std::optional<PlanPhase> phase = plan.phaseOn(today);
    // The phase index counts from 0, so index 1 reads "第 2 阶段". A day without a phase falls back
    // to number 1 and an empty title.
    return QStringLiteral("第 ") + QString::number(phase ? phase->index + 1 : 1) + QStringLiteral(" 阶段 · ") +
           (phase ? phase->title : QString());
}

// The plan id is copied into m_planId because the signals need it after construction; the plan
// itself is not kept.
RoutinePlanGroup::RoutinePlanGroup(const WishPlan& plan, const QList<Routine>& routines,
                                   const std::optional<LifeGoal>& wish, QDate today, bool unfolded, QWidget* parent)
    : QWidget(parent), m_planId(plan.id)
{
    setObjectName(QStringLiteral("routinePlanGroup_") + plan.id);
    const AppThemeData& theme = currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("planGroupHeader"));
    m_header->setCursor(Qt::PointingHandCursor);
    // The header is a plain QWidget without a click signal, so its mouse releases are caught in
    // eventFilter().
    m_header->installEventFilter(this);
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(4, 4, 4, 0);
    head->setSpacing(10);
    auto* dot = new QLabel(m_header);
    dot->setFixedSize(10, 10);
    // Without a wish the dot takes the theme's primary colour and the title below a general one,
    // so the group can still be drawn.
    const QColor dotColor = wish ? QColor::fromRgba(wish->color()) : theme.scheme.primary;
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(dotColor.name()));
    head->addWidget(dot, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new ElidedLabel(1, m_header);
    title->setFullText(wish ? wish->title : QStringLiteral("心愿计划"));
    title->setFont(theme.text.titleSmall.font());
    setTextColorRoutinesPlanGroup(title, theme.scheme.onSurface);
    m_title = title;
    m_status = new QLabel(statusLine(plan, today), m_header);
    m_status->setFont(theme.text.bodySmall.font());
    setTextColorRoutinesPlanGroup(m_status, theme.scheme.outline);
    texts->addWidget(m_title);
    texts->addWidget(m_status);
    head->addLayout(texts, 1);
    head->addWidget(iconLabel(ItemIcons::icon(ItemIcon::chevronRight, theme.scheme.onSurfaceVariant), 20, m_header));
    column->addWidget(m_header);

    QList<Routine> current;
    QList<Routine> later;
    // Splits the routines by day. One that is neither active today nor due to start after today,
    // such as one whose days are over, lands in neither list and gets no card.
    for (const Routine& routine : routines) {
        if (routine.activeOn(today))
            current.append(routine);
        else if (routine.activeFrom && *routine.activeFrom > today)
            later.append(routine);
    }
    // Dereferencing activeFrom is sound here because the loop above admits only routines that have
    // one. The stable sort keeps the given order for equal start days.
    std::stable_sort(later.begin(), later.end(),
                     [](const Routine& a, const Routine& b) { return *a.activeFrom < *b.activeFrom; });
    for (const Routine& routine : std::as_const(current))
        column->addWidget(addCard(plan, routine, true));
    // Needs both lists empty: with later routines waiting, the fold row already explains why no
    // card is shown.
    if (current.isEmpty() && later.isEmpty()) {
        m_nothingNow = new QLabel(QStringLiteral("现在没有要做的例行"), this);
        m_nothingNow->setFont(theme.text.bodySmall.font());
        setTextColorRoutinesPlanGroup(m_nothingNow, theme.scheme.outline);
        m_nothingNow->setContentsMargins(4, 0, 4, 0);
        column->addWidget(m_nothingNow);
    }
    // Without later routines m_foldRow and m_foldLabel stay null, which foldRow() and foldText()
    // report as null and an empty string.
    if (!later.isEmpty()) {
        m_foldRow = new QWidget(this);
        m_foldRow->setObjectName(QStringLiteral("planGroupFold"));
        m_foldRow->setCursor(Qt::PointingHandCursor);
        m_foldRow->installEventFilter(this);
        auto* fold = new QHBoxLayout(m_foldRow);
        fold->setContentsMargins(4, 0, 4, 0);
        fold->setSpacing(4);
        m_foldLabel = new QLabel(QStringLiteral("后面阶段的 %1 条，到日子自动出现").arg(later.size()), m_foldRow);
        m_foldLabel->setFont(theme.text.bodySmall.font());
        setTextColorRoutinesPlanGroup(m_foldLabel, theme.scheme.onSurfaceVariant);
        fold->addWidget(m_foldLabel);
        fold->addWidget(iconLabel(TodayIcons::icon(unfolded ? TodayIcon::expandLess : TodayIcon::expandMore,
                                                   theme.scheme.onSurfaceVariant),
                                  18, m_foldRow));
        fold->addStretch(1);
        column->addWidget(m_foldRow);
        // Folded, the later cards are not created at all, so cards() then holds just the current
        // ones; unfolded, they follow in start order.
        if (unfolded) {
            for (const Routine& routine : std::as_const(later))
                column->addWidget(addCard(plan, routine, false));
        }
    }
}

PlanRoutineCard* RoutinePlanGroup::addCard(const WishPlan& plan, const Routine& routine, bool current)
{
    auto* card = new PlanRoutineCard(plan, routine, current, this);
    connect(card, &PlanRoutineCard::editRequested, this, &RoutinePlanGroup::editRequested);
    connect(card, &PlanRoutineCard::toggleRequested, this, &RoutinePlanGroup::toggleRequested);
    connect(card, &PlanRoutineCard::detachRequested, this, &RoutinePlanGroup::detachRequested);
    connect(card, &PlanRoutineCard::deleteRequested, this, &RoutinePlanGroup::deleteRequested);
    // The card's planRequested carries no id, so the group adds its own plan's here.
    connect(card, &PlanRoutineCard::planRequested, this, [this] { emit planRequested(m_planId); });
    m_cards.append(card);
    return card;
}

QString RoutinePlanGroup::wishTitle() const
{
    // The constructor stores an ElidedLabel in m_title, which makes the cast valid. The full text
    // is read so that a title cut on screen still comes back whole.
    return static_cast<ElidedLabel*>(m_title)->fullText();
}

QString RoutinePlanGroup::statusText() const
{
    return m_status->text();
}

QString RoutinePlanGroup::foldText() const
{
    return m_foldLabel ? m_foldLabel->text() : QString();
}

// Both clickable rows share this filter. Events it does not use go on to QWidget's handling.
bool RoutinePlanGroup::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && (watched == m_header || watched == m_foldRow)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        // Qt sends the release to the widget that was pressed even when the pointer has left it,
        // so the rectangle test lets a user cancel by dragging away.
        if (mouse->button() == Qt::LeftButton && widget->rect().contains(mouse->position().toPoint())) {
            if (watched == m_header)
                emit planRequested(m_planId);
            else
                emit foldToggled(m_planId);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
