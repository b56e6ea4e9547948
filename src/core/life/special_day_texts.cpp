/*
 * Words a special day according to its kind and its distance from a given moment. The fixed labels
 * depend on the kind alone; the preview, the headline and the sub-line ask the day itself for its
 * distance, its next occurrence and its coming age, and only choose the phrasing. The caller
 * supplies the moment, so texts shown side by side should be given the same one to agree.
 */
#include "special_day_texts.h"

#include <QLocale>

namespace SpecialDayTexts {

namespace {

QString days(qint64 n)
{
    return QString::number(n);
}

} // namespace

QString kindLabel(SpecialDayKind kind)
{
    // In this and the next two switches the countdown wording after the switch doubles as the
    // fallback for a value outside the enumerators.
    switch (kind) {
    case SpecialDayKind::birthday:
        return QStringLiteral("生日");
    case SpecialDayKind::anniversary:
        return QStringLiteral("纪念日");
    case SpecialDayKind::countdown:
        break;
    }
    return QStringLiteral("倒数日");
}

QString titleLabel(SpecialDayKind kind)
{
    switch (kind) {
    case SpecialDayKind::birthday:
        return QStringLiteral("寿星（如：妈妈、Kiwa）");
    case SpecialDayKind::anniversary:
        return QStringLiteral("纪念日名称（如：在一起、入职）");
    case SpecialDayKind::countdown:
        break;
    }
    return QStringLiteral("倒数日名称（如：高考、旅行出发）");
}

QString dateWord(SpecialDayKind kind)
{
    switch (kind) {
    case SpecialDayKind::birthday:
        return QStringLiteral("生日日期");
    case SpecialDayKind::anniversary:
        return QStringLiteral("起始日期");
    case SpecialDayKind::countdown:
        break;
    }
    return QStringLiteral("目标日期");
}

QString emptyTitleError(SpecialDayKind kind)
{
    return kind == SpecialDayKind::birthday ? QStringLiteral("请输入寿星名字") : QStringLiteral("请输入名称");
}

QString dateLabel(QDate date, SpecialDayKind kind, bool yearKnown)
{
    // Only a birthday can hide its year; for the other kinds the flag for a known year is ignored.
    if (kind == SpecialDayKind::birthday && !yearKnown)
        return date.toString(QStringLiteral("M月d日"));
    return date.toString(QStringLiteral("yyyy年M月d日"));
}

QString datePreview(const SpecialDay& day, const DateTime& now)
{
    const qint64 c = day.daysUntil(now);
    if (day.kind == SpecialDayKind::anniversary) {
        // An anniversary with no elapsed count falls through to the general phrases below, which
        // speak of the distance alone.
        if (const std::optional<qint64> since = day.daysSince(now))
            return QStringLiteral("已 ") + days(*since) + QStringLiteral(" 天 · 下个周年还有 ") + days(c) +
                   QStringLiteral(" 天");
    }
    if (c == 0)
        return QStringLiteral("就是今天");
    // The sign is flipped for display: -3 reads as 3 days past.
    if (c < 0)
        return QStringLiteral("已过去 ") + days(-c) + QStringLiteral(" 天");
    // Reached only for a day still ahead, since today and the past have returned above; the age is
    // therefore the one to be reached.
    if (const std::optional<int> age = day.nextAge(now))
        return QStringLiteral("还有 ") + days(c) + QStringLiteral(" 天（") + QString::number(*age) +
               QStringLiteral(" 岁）");
    return QStringLiteral("还有 ") + days(c) + QStringLiteral(" 天");
}

Headline headline(const SpecialDay& day, const DateTime& now)
{
    if (day.kind == SpecialDayKind::anniversary) {
        // The elapsed days are the large figure for an anniversary, even on its very day, so the
        // flag for today stays false here.
        if (const std::optional<qint64> since = day.daysSince(now))
            return {QStringLiteral("「") + day.title + QStringLiteral("」已经"), days(*since), QStringLiteral("天")};
    }
    const qint64 d = day.daysUntil(now);
    // A one-off day that has passed counts the days since, never a negative number.
    if (d < 0)
        return {day.displayTitle() + QStringLiteral("已过去"), days(-d), QStringLiteral("天")};
    if (d > 0)
        return {QStringLiteral("距离") + day.displayTitle() + QStringLiteral("还有"), days(d), QStringLiteral("天")};
    // The remaining case is a distance of 0. The word for today takes the place of the number, the
    // unit is left empty, and only this branch sets the flag.
    return {day.displayTitle(), QStringLiteral("今天"), QString(), true};
}

QString subInfo(const SpecialDay& day, const DateTime& now)
{
    const QString date = QLocale(QLocale::Chinese, QLocale::China)
                             .toString(day.nextOccurrence(now), QStringLiteral("yyyy年M月d日 dddd"));
    const qint64 d = day.daysUntil(now);
    const std::optional<int> age = day.nextAge(now);
    switch (day.kind) {
    case SpecialDayKind::birthday:
        // On the birthday itself the distance is 0, so the date stands alone without the age.
        if (age && d > 0)
            return date + QStringLiteral(" · ") + QString::number(*age) + QStringLiteral(" 岁生日");
        return date;
    case SpecialDayKind::anniversary:
        // Both values are needed: the elapsed count shows that the anniversary has begun, and the
        // age supplies the ordinal of the next one.
        if (day.daysSince(now) && age)
            return QStringLiteral("下个周年 ") + date + QStringLiteral("（") + QString::number(*age) +
                   QStringLiteral(" 周年）");
        return date;
    case SpecialDayKind::countdown:
        break;
    }
    // Only the countdown kind gets here, and only it can carry the yearly mark.
    return day.repeatYearly ? date + QStringLiteral(" · 每年") : date;
}

} // namespace SpecialDayTexts
