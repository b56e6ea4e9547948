#pragma once

#include "models/plan_draft.h"
#include "services/wish_plan_replies.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// The deadline chips of the planning wizard, in chip order.
enum class WizardDeadline { wishAge, m3, m6, y1, y3, custom };

// The pure rules of the planning wizard: target dates, the span texts, the answers sent, the figures of the
// draft preview and the tasks "加一件事" makes. Today is always an argument.
namespace WishPlanWizardRules {

// The longest wish title the planning service takes, in characters (code points).
inline constexpr int kMaxWishTitleLength = 100;
bool wishTitleFits(const QString& title);
// What the wish editor and the start of planning say about a title that does not fit.
QString wishTitleLimitText();

struct BudgetChoice {
    QString label;
    int minutes = 0;
};
struct SlotChoice {
    QString name;
    QString label;
};

const std::array<BudgetChoice, 4>& budgetChoices();
// In the order the generate request lists them.
const std::array<SlotChoice, 4>& slotChoices();
QStringList orderedSlots(const QSet<QString>& chosen);

// Months added to the month, the day kept; a day the target month lacks carries into the next month.
QDate addMonthsCarrying(QDate day, int months);
// Three months on: what a deadline without its own date falls back to.
QDate fallbackTarget(QDate today);
// The wish's own date is its birthday in the target year, which the wizard promises never to send: what an
// "<age> 岁前" request carries is today plus the whole months (under a month: whole weeks) that fit before it.
// Counted from today like the other chips, it ends no later than the birthday and does not give it away.
QDate birthdayFreeTarget(QDate today, QDate wishTarget);
// The deadline's own date, which the page shows and the plan keeps.
QDate targetDate(WizardDeadline deadline, QDate today, const std::optional<QDate>& wishTarget,
                 const std::optional<QDate>& customDate);
// The date the generate request carries: the deadline's date, birthday-free for the age deadline.
QDate sentTargetDate(WizardDeadline deadline, QDate today, const std::optional<QDate>& wishTarget,
                     const std::optional<QDate>& customDate);
QString deadlineLabel(WizardDeadline deadline, const std::optional<int>& targetAge,
                      const std::optional<QDate>& customDate, bool customSelected);

// A wish's target date is usable when it lies at least 7 days after today.
bool targetUsable(const std::optional<QDate>& wishTarget, QDate today);

// "8 周", "2 个月", "1 年 11 个月", "1 年".
QString spanText(QDate from, QDate to);
// "到 <date>，还有 <span>，约 <weeks> 个周末".
QString spanLine(QDate today, QDate target);
// "yyyy年M月d日".
QString fullDate(QDate day);

// Per question in order: the typed answer when not blank (trimmed), else the chosen option, else nothing.
QList<PlanAnswer> answers(const QList<PlanQuestion>& questions, const QHash<QString, QString>& chosen,
                          const QHash<QString, QString>& typed);

// The end of the draft's last phase in the draft's order (invalid without phases).
QDate draftEnd(const PlanDraft& draft);
// The start of the draft's first phase in the draft's order.
QDate draftStart(const PlanDraft& draft);
// Days from the start of the lowest-index phase to the end of the highest-index one, both counted.
qint64 spanDays(const PlanDraft& draft);
// The line about a long plan; empty up to 180 days.
QString longSpanLine(const PlanDraft& draft);
// "最忙的阶段每周约 N 分钟" and the budget part; `over` tells whether the budget is below the peak.
struct PeakLine {
    QString head;
    QString tail;
    bool over = false;
};
PeakLine peakLine(const PlanDraft& draft, int weeklyBudget);
QString shiftNotice(int shiftedDays, QDate end);
// The draft the service made to the date it was sent, carried to the plan's own date when that is later (the
// age deadline's birthday): the last phase ends there, what fell due at its old end falls due there, and the
// summary's leading day count follows.
PlanDraft reachingTarget(const PlanDraft& draft, QDate target);
// What adoption uses as the plan's target: the stored target, or the draft's end when that is later.
QDate adoptTarget(const PendingPlan& pending);

// "u" and the microseconds since the epoch in base 36.
QString newTaskKey(qint64 epochMicros);
PlanDraftTask newDraftTask(PlanTaskKind kind, const PlanPhase& phase, qint64 epochMicros);

} // namespace WishPlanWizardRules
