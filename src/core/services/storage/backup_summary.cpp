/*
 * Turns the counts of a backup into the Chinese sentences shown about its import. One table ties
 * each counter to its measure word and noun; describe() walks it, while the refusal texts look up
 * a single row by member pointer.
 */
#include "backup_summary.h"

#include <QStringList>

namespace {
// How each count reads: its measure word and what it counts.
struct CountWords {
    int BackupSummary::*count;
    const char16_t* measure;
    const char16_t* noun;
};
// The order here is the order in which describe() names the kinds. A counter without a row is
// missing from that sentence.
constexpr CountWords kCountWords[] = {
    {&BackupSummary::items, u"条", u"待办"},         {&BackupSummary::routines, u"条", u"例行"},
    {&BackupSummary::specialDays, u"个", u"日子"},   {&BackupSummary::lifeGoals, u"个", u"愿望"},
    {&BackupSummary::wishPlans, u"份", u"心愿计划"}, {&BackupSummary::inspirations, u"条", u"灵感"},
    {&BackupSummary::focus, u"条", u"专注记录"},
};

// "备份里的待办超过了本机能保存的 44 MB", the bound in MB such as 0.5 or 2.5.
QString overBytesOf(const QString& noun, qsizetype bound)
{
    // The division is done in double and the number printed without trailing zeros: 2621440 bytes
    // read as 2.5, 46137344 as 44.
    return QStringLiteral("备份里的%1超过了本机能保存的 %2 MB")
        .arg(noun, QString::number(double(bound) / (1024 * 1024)));
}

const CountWords& wordsOf(int BackupSummary::*count)
{
    for (const CountWords& words : kCountWords) {
        if (words.count == count)
            return words;
    }
    // Reached for a counter that has no row, such as leftOut; the first row's words stand in.
    return kCountWords[0];
}
} // namespace

QString BackupSummary::describe() const
{
    QStringList parts;
    for (const CountWords& words : kCountWords) {
        if (const int n = this->*words.count; n > 0)
            parts.append(QString::number(n) + u' ' + QString::fromUtf16(words.measure) +
                         QString::fromUtf16(words.noun));
    }
    const QString leftOutText = QString::number(leftOut) + QStringLiteral(" 条记录超出本机能保存的范围，不会导入");
    // With no kind counted, leftOut decides between a backup whose records are all out of range
    // and an empty one.
    if (parts.isEmpty())
        return leftOut > 0 ? QStringLiteral("备份里没有能导入的记录：") + leftOutText
                           : QStringLiteral("这份备份是空的");
    const QString taken = QStringLiteral("备份里有 ") + parts.join(QStringLiteral("、"));
    return leftOut > 0 ? taken + QStringLiteral("；另有 ") + leftOutText : taken;
}

QString BackupSummary::nothingTaken() const
{
    return QStringLiteral("备份里没有能导入的记录：%1 条记录都超出了本机能保存的范围").arg(leftOut);
}

QString BackupSummary::overRecords(int BackupSummary::*count, qsizetype records, int bound)
{
    const CountWords& words = wordsOf(count);
    const QString measure = QString::fromUtf16(words.measure);
    // The first arg() fills %1, the two-text one fills %2 at both places and %3, and the last one
    // %4.
    return QStringLiteral("备份里有 %1 %2%3，超过了本机能保存的 %4 %2")
        .arg(records)
        .arg(measure, QString::fromUtf16(words.noun))
        .arg(bound);
}

QString BackupSummary::overBytes(int BackupSummary::*count, qsizetype bound)
{
    return overBytesOf(QString::fromUtf16(wordsOf(count).noun), bound);
}

QString BackupSummary::overCheckinBytes(qsizetype bound)
{
    // Check-ins have no counter in the summary, so their noun is given directly.
    return overBytesOf(QStringLiteral("打卡记录"), bound);
}
