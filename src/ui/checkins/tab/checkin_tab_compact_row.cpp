/*
 * Fills and refreshes the row of one goal: icon, title with a tag, subtitle, and at the end one of
 * four trailing cases. display() stores the goal, updates the fixed parts and hands over to
 * showTrailing(), which builds a control when its case first comes up and later shows or hides it
 * as the case changes. Clicks leave through the stored actions with the goal's id. restyle()
 * reapplies theme fonts and colours using the stored goal; the constructor calls it too, before
 * any goal is known.
 */
#include "checkin_tab_compact_row.h"

#include "checkin_tab_banners.h"
#include "checkin_tab_icons.h"
#include "checkin_tab_span_label.h"
#include "checkin_tab_texts.h"
#include "checkins/checkin_check_button.h"
#include "checkins/checkin_check_mark.h"
#include "checkins/checkin_row_controls.h"
#include "kit/controls/app_tag.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/shown_text.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives the check button a finished task holding false. The lambda that uses it hands tasks on
// with a plain return, so it cannot co_return a value itself.
QCoro::Task<bool> noCheck()
{
    co_return false;
}

} // namespace

// The order of the tests decides: a goal not scheduled today is notDue whatever else holds, and a
// check made today outranks the window. A goal that was checked and whose window has since passed
// therefore gives check rather than passed, which keeps the undo within reach.
CheckinCompactRow::Trailing CheckinCompactRow::trailingOf(const CheckinGoal& goal)
{
    if (!goal.scheduledToday)
        return Trailing::notDue;
    if (!goal.checkedToday) {
        switch (goal.windowState()) {
        case CheckinWindowState::notYet:
            return Trailing::notYet;
        case CheckinWindowState::passed:
            return Trailing::passed;
        case CheckinWindowState::none:
        case CheckinWindowState::open:
            break;
        }
    }
    return Trailing::check;
}

CheckinCompactRow::CheckinCompactRow(const QString& goalId, CheckinCardActions actions, QWidget* parent)
    : QWidget(parent), m_goalId(goalId), m_actions(std::move(actions))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    m_icon = new CheckinGoalIcon(this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_title = new ElidedLabel(1, this);
    titleRow->addWidget(m_title, 1);
    m_waiting = new AppTag(QStringLiteral("等伙伴"), this);
    m_waiting->hide();
    titleRow->addWidget(m_waiting);
    titleRow->addStretch(0);
    texts->addLayout(titleRow);
    m_subtitle = new CheckinSpanLabel(2, this);
    texts->addWidget(m_subtitle);
    row->addLayout(texts, 1);

    m_trailingBox = new QWidget(this);
    auto* trailing = new QHBoxLayout(m_trailingBox);
    trailing->setContentsMargins(0, 0, 0, 0);
    trailing->setSpacing(2);
    row->addWidget(m_trailingBox, 0, Qt::AlignVCenter);
    // Has to come after the parts are built, since restyle() uses the icon, title, tag and
    // subtitle without null checks.
    restyle();
}

QString CheckinCompactRow::title() const
{
    return m_title->fullText();
}

QString CheckinCompactRow::subtitle() const
{
    return m_subtitle->text();
}

void CheckinCompactRow::display(const CheckinGoal& goal, const CheckinCardContext& context)
{
    // Stored before the parts are filled because styleNote(), reached through showTrailing(),
    // reads today's note from m_goal and not from an argument.
    m_goal = goal;
    const bool waiting = checkinWaitsForPartner(goal);
    m_icon->set(goal.icon.value_or(QString()), checkinGoalColor(goal.colorValue),
                waiting ? CheckinGoalIcon::Fallback::groupAdd : CheckinGoalIcon::Fallback::flag);
    m_title->setFullText(goal.title);
    fitTitle();
    m_waiting->setVisible(waiting);
    m_subtitle->setSpans(checkinCompactSubtitle(goal, context.daysStyle));
    showTrailing(goal, context);
}

void CheckinCompactRow::showTrailing(const CheckinGoal& goal, const CheckinCardContext& context)
{
    m_trailing = trailingOf(goal);
    // The constructor gave this box a QHBoxLayout, which is what makes the unchecked cast valid.
    auto* box = static_cast<QHBoxLayout*>(m_trailingBox->layout());
    if (m_trailing == Trailing::notDue && !m_notDue) {
        m_notDue = new CheckinNotDueLabel(m_trailingBox);
        box->addWidget(m_notDue);
    }
    if (m_trailing == Trailing::notYet) {
        const QString start = goal.windowStartText().value_or(QString());
        // The start text is handed over when the label is constructed, so a changed time means a
        // new label. Deleting the old one also takes it out of the layout, and the cleared pointer
        // makes the next block build the replacement.
        if (m_opensAt && m_opensAtText != start) {
            delete m_opensAt;
            m_opensAt = nullptr;
        }
        if (!m_opensAt) {
            m_opensAt = new CheckinOpensAtLabel(start, m_trailingBox);
            m_opensAtText = start;
            box->addWidget(m_opensAt);
        }
    }
    if (m_trailing == Trailing::passed && !m_makeUp) {
        m_makeUp = new CheckinMakeUpButton(m_trailingBox);
        connect(m_makeUp, &QPushButton::clicked, this, [this] {
            // Nothing here waits for the task's result; the button gives way when a later
            // display() finds another trailing case.
            if (m_actions.toggle)
                (void)m_actions.toggle(m_goalId);
        });
        box->addWidget(m_makeUp);
    }
    // The note and check buttons are created together with their box, so a non-null m_checkBox
    // implies that m_note and m_check are set. The visibility code below relies on this.
    if (m_trailing == Trailing::check && !m_checkBox) {
        m_checkBox = new QWidget(m_trailingBox);
        auto* checkRow = new QHBoxLayout(m_checkBox);
        checkRow->setContentsMargins(0, 0, 0, 0);
        checkRow->setSpacing(0);
        m_note = new QToolButton(m_checkBox);
        m_note->setAutoRaise(true);
        m_note->setFixedSize(36, 36);
        m_note->setIconSize(QSize(20, 20));
        m_note->setCursor(Qt::PointingHandCursor);
        connect(m_note, &QToolButton::clicked, this, [this] {
            if (m_actions.editNote)
                m_actions.editNote(m_goalId);
        });
        checkRow->addWidget(m_note);
        CheckinCheckButton::Config config;
        config.checked = goal.checkedToday;
        config.color = checkinGoalColor(goal.colorValue);
        config.size = 28;
        config.justChecked = context.lingering;
        // The guarded pointer turns null once the row is destroyed, so a late callback yields
        // false or does nothing instead of reaching into a dead row. The onCheck lambda is not a
        // coroutine: it passes on the task it gets, so its capture need not survive a suspension.
        QPointer<CheckinCompactRow> self(this);
        config.onCheck = [self]() -> QCoro::Task<bool> {
            if (!self || !self->m_actions.toggle)
                return noCheck();
            return self->m_actions.toggle(self->m_goalId);
        };
        config.onUncheck = [self] {
            if (self && self->m_actions.toggle)
                (void)self->m_actions.toggle(self->m_goalId);
        };
        m_check = new CheckinCheckButton(std::move(config), m_checkBox);
        m_check->setObjectName(QStringLiteral("checkin-check-") + m_goalId);
        checkRow->addWidget(m_check);
        box->addWidget(m_checkBox);
    }
    // Runs on each display() and covers parts made by earlier ones. When a goal goes from notYet
    // to check, the opens-at label is hidden and the check box shown, while both stay allocated
    // for reuse.
    if (m_notDue)
        m_notDue->setVisible(m_trailing == Trailing::notDue);
    if (m_opensAt)
        m_opensAt->setVisible(m_trailing == Trailing::notYet);
    if (m_makeUp) {
        m_makeUp->setVisible(m_trailing == Trailing::passed);
        m_makeUp->setBusy(context.busy);
    }
    if (m_checkBox) {
        m_checkBox->setVisible(m_trailing == Trailing::check);
        m_note->setVisible(goal.checkedToday);
        m_check->setCheckedToday(goal.checkedToday);
        m_check->setColor(checkinGoalColor(goal.colorValue));
        styleNote();
    }
}

// A missing note and an empty one count the same. restyle() may call this before the button
// exists, hence the early return.
void CheckinCompactRow::styleNote()
{
    if (!m_note)
        return;
    const AppThemeData& theme = currentTheme();
    const bool hasNote = !m_goal.todayNote.value_or(QString()).isEmpty();
    m_note->setIcon(hasNote ? CheckinTabIcons::icon(CheckinTabIcon::note, theme.scheme.primary)
                            : CheckinTabIcons::icon(CheckinTabIcon::editNote, theme.scheme.outline));
    const QString tip = hasNote ? QStringLiteral("改备注") : QStringLiteral("写备注");
    m_note->setToolTip(tip);
    m_note->setAccessibleName(tip);
}

// The cap depends on the title's font and its text, so restyle() calls this after setting the font
// and display() after setting the text. If shownWidth() gives 120, the label can grow to 124 and
// no further.
void CheckinCompactRow::fitTitle()
{
    // The tag follows the title's text rather than the row's end; a long title still ends in "…".
    m_title->setMaximumWidth(shownWidth(QFontMetrics(m_title->font()), m_title->fullText(), kWidestShownLine) + 4);
}

void CheckinCompactRow::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_title->setFont(theme.text.titleSmall.font());
    setCheckinTextColor(m_title, theme.scheme.onSurface);
    fitTitle();
    m_waiting->setColor(theme.scheme.tertiary);
    m_subtitle->setTextFont(theme.text.bodySmall.font());
    m_subtitle->setTextColor(theme.scheme.onSurfaceVariant);
    if (m_check)
        m_check->setColor(checkinGoalColor(m_goal.colorValue));
    // Keeps the fallback picked by the last display(), as the waiting state is not worked out
    // again here.
    m_icon->set(m_goal.icon.value_or(QString()), checkinGoalColor(m_goal.colorValue), m_icon->fallback());
    styleNote();
}
