#pragma once

// The rules of the moments tab: the texts of special days and inspiration notes.

#include "models/special_day.h"

#include <QDate>
#include <QString>

// The words of the special-day editor and detail page, computed for a moment (the current calendar
// date and time in the app).
namespace SpecialDayTexts {

QString kindLabel(SpecialDayKind kind);
// The title field's label, e.g. "寿星（如：妈妈、Kiwa）".
QString titleLabel(SpecialDayKind kind);
// What the date stands for: "生日日期", "起始日期", "目标日期".
QString dateWord(SpecialDayKind kind);
// The error of an empty title.
QString emptyTitleError(SpecialDayKind kind);
// "yyyy年M月d日", or "M月d日" for a birthday whose year is not kept.
QString dateLabel(QDate date, SpecialDayKind kind, bool yearKnown);
// The editor's line under the date: how far the day lies from the moment.
QString datePreview(const SpecialDay& day, const DateTime& now);

// The detail page's headline and large figure; figure "今天" has no unit.
struct Headline {
    QString headline;
    QString figure;
    QString unit;
    bool today = false;
};
Headline headline(const SpecialDay& day, const DateTime& now);
// The next occurrence with its weekday, and by kind the age, the anniversary or "每年".
QString subInfo(const SpecialDay& day, const DateTime& now);

} // namespace SpecialDayTexts
