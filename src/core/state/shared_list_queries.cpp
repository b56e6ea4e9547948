/*
 * Answers questions about the shared lists from what m_data holds, without a request or a change
 * to the state. One part orders a list's tasks for display and counts the user's own for a day,
 * another decides who may edit or delete a task, and the last finds a name for a user id. With no
 * signed-in user the counts are zero and the permissions are refused.
 */
#include "shared_list_state.h"

#include <algorithm>

QList<SharedTask> SharedListState::tasksOf(const QString& listId) const
{
    QList<SharedTask> open;
    QList<SharedTask> done;
    if (const QMap<QString, SharedTask>* map = taskMap(listId)) {
        for (const SharedTask& task : *map)
            (task.isDone() ? done : open).append(task);
    }
    // Open tasks run by due day, undated ones last, then oldest first; a full tie keeps the map's
    // key order because the sort is stable.
    std::stable_sort(open.begin(), open.end(), [](const SharedTask& a, const SharedTask& b) {
        if (a.dueDay && b.dueDay && *a.dueDay != *b.dueDay)
            return *a.dueDay < *b.dueDay;
        if (a.dueDay.has_value() != b.dueDay.has_value())
            return a.dueDay.has_value();
        // A missing creation time counts as earlier than any real one.
        if (a.createdAt.has_value() != b.createdAt.has_value())
            return !a.createdAt.has_value();
        return a.createdAt && *a.createdAt < *b.createdAt;
    });
    // Latest finished first. Both dereferences rely on isDone() meaning that doneAt is set.
    std::stable_sort(done.begin(), done.end(),
                     [](const SharedTask& a, const SharedTask& b) { return *b.doneAt < *a.doneAt; });
    return open + done;
}

std::pair<int, int> SharedListState::todaySummary(QDate day) const
{
    const std::optional<QString> me = myUserId();
    if (!me)
        return {0, 0};
    const QString dayKey = day.toString(QStringLiteral("yyyy-MM-dd"));
    int assigned = 0;
    int due = 0;
    for (const QMap<QString, SharedTask>& map : m_data.tasks) {
        for (const SharedTask& task : map) {
            if (task.isDone())
                continue;
            const bool mine = task.assigneeId == me;
            if (mine)
                ++assigned;
            // Both sides are yyyy-MM-dd text, so "2024-05-09" <= "2024-05-10" also holds as dates
            // and overdue tasks count. An unassigned task due today adds to due but not to
            // assigned.
            if (task.dueDay && *task.dueDay <= dayKey && (mine || !task.assigneeId))
                ++due;
        }
    }
    return {assigned, due};
}

bool SharedListState::canEdit(const SharedList& list, const SharedTask& task) const
{
    const std::optional<QString> me = myUserId();
    if (!me)
        return false;
    if (task.authorId == me)
        return true;
    if (!list.isOwner())
        return false;
    // The owner looks after the tasks of authors who left or whose account is gone.
    return list.memberById(task.authorId) == nullptr;
}

bool SharedListState::canDelete(const SharedList& list, const SharedTask& task) const
{
    const std::optional<QString> me = myUserId();
    if (!me)
        return false;
    if (task.authorId == me)
        return true;
    return list.isOwner();
}

QString SharedListState::nameOf(const QString& listId, const std::optional<QString>& userId) const
{
    if (!userId)
        return QStringLiteral("已注销用户");
    if (const std::optional<SharedList> list = listById(listId)) {
        if (const SharedMember* member = list->memberById(userId))
            return member->name;
    }
    // Reached for someone no longer among the members, whose name an earlier pull may have left.
    const auto it = m_data.people.constFind(*userId);
    if (it != m_data.people.cend())
        return it.value();
    return QStringLiteral("已离开的成员");
}
