/*
 * Derives display texts from a note's single text field, whose first line serves as title and
 * whose later lines serve as body. Searching normalises the typed query once, scans the notes for
 * it, and then describes a hit by cutting a window around the match. The description normalises
 * the query again by itself, so callers pass what was typed in both steps.
 */
#include "inspiration_texts.h"

#include <QStringList>

namespace InspirationTexts {

namespace {

constexpr qsizetype kSnippetBefore = 12;
constexpr qsizetype kSnippetAfter = 24;
constexpr qsizetype kSnippetPlain = 40;
const QString kEllipsis = QStringLiteral("…");

} // namespace

QString firstLine(const QString& text)
{
    const qsizetype end = text.indexOf(u'\n');
    const QString line = (end < 0 ? QStringView(text) : QStringView(text).left(end)).trimmed().toString();
    // Only the first line counts: a note that starts with a blank line is untitled even if text
    // follows.
    return line.isEmpty() ? kUntitled : line;
}

QString rest(const QString& text)
{
    const qsizetype end = text.indexOf(u'\n');
    if (end < 0)
        return {};
    QStringList parts;
    for (QStringView line : QStringView(text).mid(end + 1).split(u'\n')) {
        const QStringView trimmed = line.trimmed();
        // Blank lines are skipped, so they leave no double spaces in the joined text.
        if (!trimmed.isEmpty())
            parts.append(trimmed.toString());
    }
    return parts.join(u' ');
}

QString dayHeader(QDate day, QDate today)
{
    // A day after today gives a negative count, matches neither word and is written as a date.
    const qint64 days = day.daysTo(today);
    if (days == 0)
        return QStringLiteral("今天");
    if (days == 1)
        return QStringLiteral("昨天");
    if (day.year() == today.year())
        return day.toString(QStringLiteral("M月d日"));
    return day.toString(QStringLiteral("yyyy年M月d日"));
}

QString snippet(const QString& text, const QString& query)
{
    QString flat = text;
    // One character replaces one, so the length and every position stay as they were.
    flat.replace(u'\n', u' ');
    // Case-insensitive search keeps positions in the text itself, which lower-casing a copy may not.
    const qsizetype p = query.isEmpty() ? -1 : flat.indexOf(query, 0, Qt::CaseInsensitive);
    // Exactly 40 characters are shown whole; from 41 on the text is cut and marked.
    if (p < 0)
        return flat.size() <= kSnippetPlain ? flat : flat.left(kSnippetPlain) + kEllipsis;
    // A two-character match at position 20 of a long text gives the window 8 to 46. The clamps
    // keep it inside the text when the match lies near either end.
    const qsizetype start = std::clamp<qsizetype>(p - kSnippetBefore, 0, flat.size());
    const qsizetype end = std::clamp<qsizetype>(p + query.size() + kSnippetAfter, 0, flat.size());
    QString out = flat.mid(start, end - start);
    if (start > 0)
        out.prepend(kEllipsis);
    if (end < flat.size())
        out.append(kEllipsis);
    return out;
}

QString normalizedQuery(const QString& typed)
{
    return typed.trimmed().toLower();
}

QList<Inspiration> matching(const QList<Inspiration>& notes, const QString& typed)
{
    const QString query = normalizedQuery(typed);
    QList<Inspiration> out;
    // Every text contains the empty string, so without this return a blank query would list all
    // notes.
    if (query.isEmpty())
        return out;
    // A query without cased letters (Chinese, digits) matches the same either way; the exact search is
    // several times faster.
    const Qt::CaseSensitivity cs = query == query.toUpper() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (const Inspiration& note : notes) {
        if (note.title.contains(query, cs))
            out.append(note);
    }
    return out;
}

SearchRow describe(const Inspiration& note, const QString& typed)
{
    const QString when = note.createdAt.toLocal().toQDateTime().toString(QStringLiteral("M月d日 HH:mm"));
    return {firstLine(note.title), snippet(note.title, normalizedQuery(typed)) + QStringLiteral(" · ") + when};
}

} // namespace InspirationTexts
