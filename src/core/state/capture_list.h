#pragma once

#include "models/item.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <limits>
#include <optional>

class AppState;

// The To-do tab's own choices; none of them is stored.
struct CaptureFilters {
    std::optional<QString> tag;
    bool planFilter = false;
    QSet<QString> expanded;
    bool showDone = false;
    bool showOlder = false;
};

// One item's row and, when it is expanded, its children's nodes.
struct CaptureNode {
    Item item{QString(), QString(), DateTime(), DateTime()};
    int depth = 0;
    bool hasChildren = false;
    bool expanded = false;
    std::optional<double> progress;       // share of done children, only with children
    std::optional<QString> parentTitle;   // only top-level rows of the filtered lists
    std::optional<int> reorderIndex;      // none in the filtered lists and the done section
    QList<CaptureNode> children;

    // The same item and the same look, children included; a reorder position counts only as there or
    // not (its value is where the row stands).
    bool showsAlike(const CaptureNode& other) const;
    // Whether its row shows more than these fields: what the clock makes of a schedule or a deadline
    // (overdue, "今天") or a wish plan's name, here or below.
    bool showsOutside() const;
    // Whether its row, made at `from`, still reads right at `to` of the same logical day: no wish plan's
    // name shows here or below, and no deadline here or below passed in between (it would turn red).
    bool readsClockAlike(const DateTime& from, const DateTime& to) const;
};

// Every stored field of the two alike.
bool sameItem(const Item& a, const Item& b);
// Whether the open item's deadline passed between the two moments: what the clock makes of its times within
// one logical day changes only there (the rest follows the day).
bool deadlinePassedBetween(const Item& item, const DateTime& from, const DateTime& to);

enum class CaptureEntryKind { card, doneHeader, olderHeader };

struct CaptureEntry {
    CaptureEntryKind kind = CaptureEntryKind::card;
    CaptureNode node;    // cards only
    int count = 0;       // headers only
    QString key() const; // "cap_<id>", "cap_done_header", "cap_older_header"

    bool showsAlike(const CaptureEntry& other) const;
};

enum class CaptureListKind { empty, tagList, planList, full };

// What the list shows for the filters, built from the central state's queries in one go.
struct CaptureList {
    static constexpr int kOlderDays = 60;

    CaptureListKind kind = CaptureListKind::empty;
    QStringList tags;           // the filter chips, most used first
    bool planChip = false;      // "心愿计划" is offered: open plan tasks exist
    bool planFilterInForce = false;
    bool showFilterBar() const { return planChip || !tags.isEmpty(); }
    QList<CaptureEntry> entries;
    QStringList openIds;        // the open top-level items of the full list, as reordered
    int doneCount = 0;          // both parts of the done section
    int olderCount = 0;
    // Cards past the first `cards` asked of build, left out of the entries (with the done section after
    // them): a list of tens of thousands of items keeps a card only for what has been read.
    int held = 0;

    static CaptureList build(const AppState& state, const CaptureFilters& filters,
                             int cards = std::numeric_limits<int>::max());
    // The open position a drag reported as its target ends at: among the open cards, never below them.
    int clampedOpenTarget(int to) const;
};
