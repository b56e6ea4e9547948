#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>

struct StoredListRows;

// Which stored item rows the Today tab needs, chosen from the rows' text without decoding them, so a long
// list's first screen waits for those records alone. A row is taken when it is open and doing, scheduled or
// due before the day after tomorrow, done since the day before yesterday, deleted (the trash and its
// auto-clean see every deleted item), in a wish plan, or a child of a taken row (progress and sub-tasks).
// Of older completions, the earliest and the latest of each calendar day are taken: whatever hour the
// logical day starts at, a logical day holds a completion exactly when it holds one of those, so the
// streak counts the same. Anything the scan cannot read plainly is taken.
namespace FirstScreenRows {

struct Bounds {
    QByteArray dueBefore; // "yyyy-MM-dd": open items scheduled or due before this day are taken
    QByteArray doneFrom;  // "yyyy-MM-dd": completions on or after this day are taken
};

// The bounds around the logical today.
Bounds boundsFor(QDate today);
// The positions of the rows to read first, ascending.
QList<qsizetype> pick(const StoredListRows& rows, const Bounds& bounds);

} // namespace FirstScreenRows
