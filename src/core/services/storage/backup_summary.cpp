#include "backup_summary.h"

#include <QStringList>

QString BackupSummary::describe() const
{
    const std::pair<int, const char16_t*> counts[] = {
        {items, u" 条待办"},         {routines, u" 条例行"},     {specialDays, u" 个日子"}, {lifeGoals, u" 个愿望"},
        {wishPlans, u" 份心愿计划"}, {inspirations, u" 条灵感"}, {focus, u" 条专注记录"},
    };
    QStringList parts;
    for (const auto& [count, suffix] : counts) {
        if (count > 0)
            parts.append(QString::number(count) + QString::fromUtf16(suffix));
    }
    const QString tooLargeText = QString::number(tooLarge) + QStringLiteral(" 条记录超过 256 KB，无法同步，不会导入");
    if (parts.isEmpty())
        return tooLarge > 0 ? QStringLiteral("备份里没有能导入的记录：") + tooLargeText
                            : QStringLiteral("这份备份是空的");
    const QString taken = QStringLiteral("备份里有 ") + parts.join(QStringLiteral("、"));
    return tooLarge > 0 ? taken + QStringLiteral("；另有 ") + tooLargeText : taken;
}
