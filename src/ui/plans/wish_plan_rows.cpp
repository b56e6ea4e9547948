/*
 * Builds the phase blocks of the plan page and the rows inside them. A block picks its tasks out
 * of the page data, resolves each reference to a routine or an item, and adds a row for each one
 * found. Texts, tags, colours and dimming are worked out in the constructors from that data. Click
 * handlers outlive the constructor, so they carry copies of the item, routine or id and reach the
 * screen and the app state through QPointer; once one they need is gone, the click does nothing.
 */
#include "wish_plan_rows.h"

#include "items/item_commands.h"
#include "items/item_detail_controller.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/done_check.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/life_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/sheets/item_actions_menu.h"
#include "plans/plan_task_actions.h"
#include "plans/routine_editor.h"
#include "plans/wish_plan_engine.h"
#include "state/app_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "utils/when_text.h"
#include "wish_plan_screen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The effect covers the row together with its children. The row takes ownership of it, and setting
// another effect would replace this one.
void dim(QWidget* row, double opacity)
{
    auto* effect = new QGraphicsOpacityEffect(row);
    effect->setOpacity(opacity);
    row->setGraphicsEffect(effect);
}

QLabel* mutedWishPlanRows(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("secondary"));
    label->setWordWrap(true);
    return label;
}

void colour(QLabel* label, const QColor& color)
{
    // HexArgb keeps the alpha channel, which the plain colour name would drop.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
}

QLabel* titleLabelWishPlanRows(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Long titles wrap but are held to two lines plus 4 pixels.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 4);
    return label;
}

} // namespace

PlanItemDate PlanItemDate::of(const PlanTask& task, const Item& item, QDate today)
{
    PlanItemDate out;
    // The scheduled time wins over the deadline when an item has both, for the overdue test as
    // well as for the text.
    const OptDateTime date = item.scheduledAt ? item.scheduledAt : item.deadline;
    const bool done = item.status == ItemStatus::done;
    // Compares whole days: an item set for 09:00 today is not overdue at noon, but becomes so
    // tomorrow. Items that are done or have no date are not overdue.
    out.overdue = !done && date && date->date() < today;
    // The order of the cases matters: a finished item shows its completion day, whatever its
    // planned date, or a general text if that day is unknown. An open ordinary task shows day and
    // time, while a milestone shows only a day to be reached by.
    if (done)
        out.text = item.completedAt ? monthDay(item.completedAt->date(), today) + QStringLiteral(" 完成")
                                    : QStringLiteral("已完成");
    else if (!date)
        out.text = QStringLiteral("没排日子");
    else if (!task.milestone)
        out.text = QStringLiteral("%1月%2日 %3")
                       .arg(date->date().month())
                       .arg(date->date().day())
                       .arg(WishPlanEngine::hm(date->time().hour(), date->time().minute()));
    else
        out.text = monthDay(date->date(), today) + QStringLiteral("前");
    return out;
}

PlanPhaseBlock::PlanPhaseBlock(WishPlanScreen& screen, const PlanPageData& data, const PlanPhase& phase,
                               QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("planPhase%1").arg(phase.index));
    const AppThemeData& theme = currentTheme();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(6);

    // The end day still belongs to the phase: one that ends today has not ended, one that ended
    // yesterday has.
    const bool ended = phase.end < data.today;
    const bool current = phase.contains(data.today);
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("第 %1 阶段 · %2").arg(phase.index + 1).arg(phase.title), this);
    title->setObjectName(QStringLiteral("phaseTitle"));
    title->setFont(AppTextRoles::bodyStrong(theme.text).font());
    // The strong font is set before this, so that the text is measured with the font it will be
    // drawn in.
    title->setText(elidedLine(title->fontMetrics(), title->text(), 420));
    if (ended)
        colour(title, theme.scheme.onSurfaceVariant);
    top->addWidget(title, 1);
    // The "current" tag needs an open plan, while the "ended" tag depends on the dates alone. A
    // phase still to come has no tag.
    if (current && data.plan.isOpen()) {
        auto* tag = new AppTag(QStringLiteral("当前"), this);
        tag->setColor(theme.scheme.primary);
        top->addWidget(tag);
    } else if (ended) {
        top->addWidget(new AppTag(QStringLiteral("已结束"), this));
    }
    column->addLayout(top);
    // A plan may run for years: a date outside this year says which year.
    QString dates = monthDay(phase.start, data.today) + QStringLiteral("—") + monthDay(phase.end, data.today);
    if (!phase.goal.isEmpty())
        dates += QStringLiteral(" · ") + phase.goal;
    column->addWidget(mutedWishPlanRows(dates, this));

    bool anyTask = false;
    // Goes through the tasks of the whole plan and keeps those of this phase, so the rows follow
    // the plan's own task order.
    for (const PlanTask& task : data.plan.tasks) {
        if (task.phase != phase.index)
            continue;
        // Set before the lookup, so it counts tasks rather than rows. A task whose routine or item
        // is not in the page data adds no row, but still keeps the "no tasks" text away.
        anyTask = true;
        const QString ref = task.refId.value_or(QString());
        // Routines and items live in separate maps; any kind other than routine is looked up among
        // the items.
        if (task.kind == PlanTaskKind::routine) {
            const auto routine = data.routines.constFind(ref);
            if (routine != data.routines.cend())
                column->addWidget(new PlanRoutineRow(screen, data, phase, task, *routine, this));
        } else if (const auto item = data.items.constFind(ref); item != data.items.cend()) {
            column->addWidget(new PlanItemRow(screen, data, task, *item, this));
        }
    }
    if (!anyTask)
        column->addWidget(mutedWishPlanRows(QStringLiteral("这个阶段没有任务了"), this));
}

PlanItemRow::PlanItemRow(WishPlanScreen& screen, const PlanPageData& data, const PlanTask& task, const Item& item,
                         QWidget* parent)
    : QWidget(parent), m_itemId(item.id), m_date(PlanItemDate::of(task, item, data.today))
{
    setObjectName(QStringLiteral("planItemRow"));
    const AppThemeData& theme = currentTheme();
    const bool done = item.status == ItemStatus::done;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 0, 4);
    row->setSpacing(10);
    m_check = new DoneCheck(done, this);
    row->addWidget(m_check, 0, Qt::AlignTop);
    // The handler works with a guarded pointer and a copied id, because the item reference is only
    // certain to hold during construction.
    QPointer<AppState> state(screen.state());
    const QString id = item.id;
    connect(m_check, &DoneCheck::tapped, this, [state, id] {
        if (state)
            (void)state->toggleDone(id);
    });

    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    QLabel* title = titleLabelWishPlanRows(item.title, this);
    if (done) {
        // Changes a copy of the label's font, so size and weight stay as they were and only the
        // strike-out is added.
        QFont struck = title->font();
        struck.setStrikeOut(true);
        title->setFont(struck);
    }
    texts->addWidget(title);
    auto* below = new QHBoxLayout();
    below->setSpacing(6);
    auto* date = new QLabel(m_date.text, this);
    date->setObjectName(QStringLiteral("planItemDate"));
    date->setProperty("textRole", QStringLiteral("bodySmall"));
    // Uses the flag worked out with the date text, so colour and wording rest on the same date.
    colour(date, m_date.overdue ? theme.scheme.error : theme.scheme.onSurfaceVariant);
    below->addWidget(date);
    if (task.milestone) {
        auto* tag = new AppTag(QStringLiteral("里程碑"), this);
        tag->setIcon(ItemIcons::icon(ItemIcon::flag));
        tag->setColor(theme.scheme.tertiary);
        below->addWidget(tag);
    }
    if (item.planLink && item.planLink->edited)
        below->addWidget(new AppTag(QStringLiteral("手动改过"), this));
    below->addStretch(1);
    texts->addLayout(below);
    row->addLayout(texts, 1);

    // Outside an open plan the row has no menu; the check mark is there in either case.
    if (data.plan.isOpen()) {
        QPointer<WishPlanScreen> page(&screen);
        // Wraps an action into a handler without arguments. Both pointers are tested at the moment
        // of the click, not when the menu is built, and the action then gets the live screen and
        // state.
        const auto onPage = [page, state](auto action) {
            return [page, state, action] {
                if (page && state)
                    action(page.data(), *state);
            };
        };
        // Each entry captures the item by value, so an action works with the item as it was when
        // the row was built.
        QList<ItemAction> actions{
            {QStringLiteral("编辑"), LifeIcons::icon(LifeIcon::edit, theme.scheme.onSurface),
             onPage([item](QWidget* on, AppState& st) { openItemDetails(on, st, item); })},
            {QStringLiteral("转为普通待办"), ItemIcons::icon(ItemIcon::route),
             onPage([item](QWidget* on, AppState& st) { (void)detachPlanItemWithCheck(on, st, item); })},
            {QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline),
             onPage([item](QWidget* on, AppState& st) { (void)confirmDeleteItem(on, st, item); }), true},
        };
        m_menu = new ItemActionsMenu(actions, true, ItemActionsMenu::kDefaultTooltip, this);
        row->addWidget(m_menu, 0, Qt::AlignTop);
    }
    // Fades the whole row, check mark and menu included.
    if (done)
        dim(this, 0.6);
}

PlanRoutineRow::PlanRoutineRow(WishPlanScreen& screen, const PlanPageData& data, const PlanPhase& phase,
                               const PlanTask& task, const Routine& routine, QWidget* parent)
    : QWidget(parent), m_routineId(routine.id)
{
    setObjectName(QStringLiteral("planRoutineRow"));
    const AppThemeData& theme = currentTheme();
    // Points into the page data and is used only within this constructor; it must not be kept in a
    // member. Null when the task has no figures yet.
    const PlanTaskStat* stat = data.stats.contains(task.key) ? &*data.stats.constFind(task.key) : nullptr;
    // Time, weekdays and recurrence come from the routine itself, so changes made to it show here.
    // The duration is the exception and comes from the plan's task.
    m_schedule = WishPlanEngine::routineSpec(routine.hour, routine.minute, task.minutes, routine.monthDay,
                                             routine.recurrenceType, routine.weekdays);
    // With 5 done of 6 due this adds 近两周 5/6. Nothing is added when no occurrence was due.
    if (stat && stat->due14 != 0)
        m_schedule += QStringLiteral(" · 近两周 %1/%2").arg(stat->done14).arg(stat->due14);
    const bool current = phase.contains(data.today);
    const bool active = data.plan.status == WishPlanStatus::active;
    const bool ended = phase.end < data.today;
    // A disabled routine counts as switched off only in the current phase of an active plan. In a
    // later phase, or while the plan is paused, it gets neither the "closed" tag nor the fading
    // that goes with it.
    m_off = current && active && !routine.enabled;

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 0, 4);
    row->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(TodayIcons::icon(TodayIcon::repeat, theme.scheme.primary).pixmap(22, 22));
    icon->setFixedSize(26, 26);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    texts->addWidget(titleLabelWishPlanRows(routine.title, this));
    auto* schedule = new QLabel(m_schedule, this);
    schedule->setObjectName(QStringLiteral("planRoutineSchedule"));
    schedule->setWordWrap(true);
    schedule->setProperty("textRole", QStringLiteral("bodySmall"));
    // The error colour starts at the third miss in a row; two misses still look normal.
    colour(schedule, stat && stat->missStreak > 2 ? theme.scheme.error : theme.scheme.onSurfaceVariant);
    texts->addWidget(schedule);
    const bool edited = routine.planLink && routine.planLink->edited;
    // The tag line is made only when it has something to hold, so that a plain row gets no empty
    // line with its spacing.
    if (edited || m_off) {
        auto* tags = new QHBoxLayout();
        tags->setSpacing(6);
        if (edited)
            tags->addWidget(new AppTag(QStringLiteral("手动改过"), this));
        if (m_off)
            tags->addWidget(new AppTag(QStringLiteral("已关闭"), this));
        tags->addStretch(1);
        texts->addLayout(tags);
    }
    row->addLayout(texts, 1);

    // Stricter than the item row: once the phase has ended, the routine has no menu even if the
    // plan is still open.
    if (data.plan.isOpen() && !ended) {
        QPointer<WishPlanScreen> page(&screen);
        QPointer<AppState> state(screen.state());
        const auto onPage = [page, state](auto action) {
            return [page, state, action] {
                if (page && state)
                    action(page.data(), *state);
            };
        };
        QList<ItemAction> actions{
            {QStringLiteral("编辑"), LifeIcons::icon(LifeIcon::edit, theme.scheme.onSurface),
             onPage([routine](QWidget* on, AppState& st) { (void)showRoutineEditor(on, st, routine); })},
        };
        // Feedback on the difficulty is offered only while the routine's phase is running in an
        // active plan.
        if (current && active) {
            const std::array<std::pair<const char16_t*, PlanFeedbackKind>, 3> kinds{{
                {u"太难了", PlanFeedbackKind::hard},
                {u"没时间", PlanFeedbackKind::busy},
                {u"太简单", PlanFeedbackKind::easy},
            }};
            // The kind is captured with an initialiser, since C++17 does not let a lambda capture
            // a structured binding by name. The label needs no capture, as it is turned into a
            // QString on the spot. This handler tests only the page, the one object it calls.
            for (const auto& [label, kind] : kinds) {
                actions.append({QString::fromUtf16(label), QIcon(), [page, task, kind = kind] {
                                    if (page)
                                        (void)page->_feedback(task, kind);
                                }});
            }
        }
        // Appended after the optional feedback entries, so detaching and deleting stay at the end
        // of the menu whether or not those are present.
        actions.append({QStringLiteral("转为普通例行"), ItemIcons::icon(ItemIcon::route),
                        onPage([routine](QWidget* on, AppState& st) {
                            (void)detachPlanRoutineWithCheck(on, st, routine);
                        })});
        actions.append({QStringLiteral("删除"), ItemIcons::icon(ItemIcon::deleteOutline),
                        onPage([routine](QWidget* on, AppState& st) {
                            (void)confirmDeletePlanRoutine(on, st, routine);
                        }),
                        true});
        m_menu = new ItemActionsMenu(actions, true, ItemActionsMenu::kDefaultTooltip, this);
        row->addWidget(m_menu, 0, Qt::AlignTop);
    }
    // One call covers both cases, so a row that is both ended and off would not be faded twice.
    if (ended || m_off)
        dim(this, 0.6);
}
