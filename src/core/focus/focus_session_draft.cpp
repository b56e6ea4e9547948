/*
 * Prepares the editable values of a focus session and the texts and item choices that go with
 * them. A draft starts from a chosen day or from a saved session and holds a logical date plus a
 * clock time; startAt joins the two back into a moment through LogicalDay, and inFuture tests the
 * resulting end.
 */
#include "focus_session_draft.h"

#include "models/focus_session.h"
#include "models/item.h"
#include "utils/logical_day.h"

#include <algorithm>

FocusSessionDraft FocusSessionDraft::forNew(std::optional<QDate> day, const DateTime& now)
{
    const QDate today = LogicalDay::today();
    FocusSessionDraft draft;
    draft.date = day.value_or(today);
    draft.minutes = kDefaultMinutes;
    if (draft.date == today) {
        const DateTime t = now.toLocal().addMinutes(-kDefaultMinutes);
        // Going back by the default length can cross into the previous logical day, so the date is
        // taken again from the new time.
        draft.date = LogicalDay::dateOf(t);
        // Integer division rounds the minute down to a full step, so the start moves earlier, not
        // later.
        draft.start = QTime(t.hour(), t.minute() / kStepMinutes * kStepMinutes);
    } else {
        draft.start = QTime(9, 0);
    }
    return draft;
}

FocusSessionDraft FocusSessionDraft::forExisting(const FocusSession& session)
{
    const DateTime start = session.startedAt.toLocal();
    FocusSessionDraft draft;
    draft.date = LogicalDay::dateOf(start);
    draft.start = QTime(start.hour(), start.minute());
    draft.minutes = clampMinutes(session.minutes);
    draft.target = session.target;
    return draft;
}

std::optional<int> FocusSessionDraft::typedMinutes(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // Zero, negative numbers, other text and values too large for an int give nothing; no upper
    // limit is applied here.
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

DateTime FocusSessionDraft::startAt() const
{
    // The time is passed as minutes of the day: 9:30 is 570.
    return LogicalDay::at(date, qint64(start.hour()) * 60 + start.minute());
}

bool FocusSessionDraft::inFuture(const DateTime& now) const
{
    return endAt() > now.addSecs(kFutureGraceSecs);
}

QString focusDayText(QDate date)
{
    static constexpr char16_t names[] = u"一二三四五六日";
    const int weekday = date.dayOfWeek();
    // An invalid date has weekday 0, which would index before the array.
    const QString name = weekday >= 1 && weekday <= 7 ? QString(QChar(names[weekday - 1])) : QString();
    return QStringLiteral("%1月%2日 周%3").arg(date.month()).arg(date.day()).arg(name);
}

QString focusModeName(FocusMode mode)
{
    switch (mode) {
    case FocusMode::pomodoro:
        return QStringLiteral("番茄钟");
    case FocusMode::countdown:
        return QStringLiteral("倒计时");
    case FocusMode::stopwatch:
        return QStringLiteral("正计时");
    case FocusMode::manual:
        return QStringLiteral("补录");
    }
    return {};
}

// Open items come first in their given order, then those finished within the last seven days,
// newest first. The limit cuts from the end, so finished items drop out before open ones.
QList<Item> focusCandidateItems(const QList<Item>& items, const DateTime& now)
{
    constexpr qsizetype kMaxItems = 80;
    constexpr qint64 kRecentSecs = 7 * 24 * 3600;
    QList<Item> out;
    // The pointers refer into the caller's list, which stays unchanged during the call, so items
    // are not copied for sorting.
    QList<std::pair<DateTime, const Item*>> recentDone;
    const DateTime since = now.addSecs(-kRecentSecs);
    for (const Item& item : items) {
        if (item.status != ItemStatus::done) {
            out.append(item);
            continue;
        }
        // A done item without a completion time is dated by its last update.
        const DateTime doneAt = item.completedAt.value_or(item.updatedAt);
        if (doneAt > since)
            recentDone.append({doneAt, &item});
    }
    std::stable_sort(recentDone.begin(), recentDone.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (const auto& entry : recentDone)
        out.append(*entry.second);
    // The check is needed because begin() + 80 would lie beyond the end of a shorter list.
    if (out.size() > kMaxItems)
        out.erase(out.begin() + kMaxItems, out.end());
    return out;
}
