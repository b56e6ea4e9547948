#pragma once

#include "models/inspiration.h"

#include <QDate>
#include <QList>
#include <QString>

// The texts the inspiration pages derive from a note: its first line and the rest, the day headers of the
// list and the search results with their snippets.
namespace InspirationTexts {

inline const QString kUntitled = QStringLiteral("（无标题）");

// The first line, trimmed; "（无标题）" when it is empty.
QString firstLine(const QString& text);
// The later lines, trimmed, joined with single spaces.
QString rest(const QString& text);
// "今天", "昨天", "M月d日" within today's year, else "yyyy年M月d日".
QString dayHeader(QDate day, QDate today);
// A window around the first match of the (lower-cased) query: 12 characters before it and 24 after,
// with "…" where the text goes on; the first 40 characters when the query is not found.
QString snippet(const QString& text, const QString& query);

// The query as searched: trimmed and lower-cased.
QString normalizedQuery(const QString& typed);
// The notes, in the given order, whose text contains the query regardless of case; none for a blank query.
QList<Inspiration> matching(const QList<Inspiration>& notes, const QString& typed);

// One result row; made only for the rows on screen.
struct SearchRow {
    QString title;    // the first line
    QString subtitle; // snippet · M月d日 HH:mm
};
SearchRow describe(const Inspiration& note, const QString& typed);

} // namespace InspirationTexts
