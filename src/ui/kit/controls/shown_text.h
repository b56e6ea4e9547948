#pragma once

#include <QString>

class QFontMetrics;
class QFontMetricsF;

// Record texts (titles, notes, tags, names) come in any length, held from before the limits or written by
// others: a widget that shows one measures and lays out only the beginning it can show.

// The beginning of `text` of at most `chars` characters, cut after a whole grapheme; the text itself when it is
// not longer. What a field offers for editing of a text longer than it takes.
QString editablePart(const QString& text, qsizetype chars);
// The same closed by "…" when cut.
QString cutText(const QString& text, qsizetype chars);

// The beginning of `text` that `lines` lines of `width` pixels can show, on the assumption that a character takes
// a pixel at least, closed by "…" when cut.
QString shownPart(const QString& text, int lines, qreal width);

// `text` in one line of `width` pixels, ending in "…" when it does not fit.
QString elidedLine(const QFontMetrics& metrics, const QString& text, int width);
QString elidedLine(const QFontMetricsF& metrics, const QString& text, qreal width);

// The width `text` takes in one line, or `most` when it takes more.
int shownWidth(const QFontMetrics& metrics, const QString& text, int most);
// The most of a message a bar or dialog shows: a title of the most length and the words around it, twice over.
// Messages name records in their own words, and a record held from before the limits may be longer.
inline constexpr qsizetype kShownMessageChars = 1000;
// Wider than any window a line of text sits in: the most of a text a widget as wide as its text measures.
inline constexpr int kWidestShownLine = 4096;
