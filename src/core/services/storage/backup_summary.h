#pragma once

#include "models/record_limits.h"

#include <QString>
#include <optional>

// The largest backup the program writes and reads back. An import at this size peaks at about 0.8 GB (the
// text, the document read from it, the undo snapshot and the records read back for the state;
// bench_backup_file), which leaves the rest of the window room under 1.5 GB; the program's own backup of 100,000
// items is 40-52 MB, and that of an account with every list at its bound 57 MiB (its import peaks at 0.74 GB).
inline constexpr qint64 kMaxOwnBackupBytes = 64 * 1024 * 1024;
// An account the program holds always exports into a backup it can read again: the lists' bounds, with room for
// the document's own keys.
static_assert(RecordLimits::kItems.bytes + RecordLimits::kRoutines.bytes + RecordLimits::kFocusSessions.bytes +
                      RecordLimits::kSpecialDays.bytes + RecordLimits::kLifeGoals.bytes +
                      RecordLimits::kWishPlans.bytes + RecordLimits::kInspirations.bytes +
                      RecordLimits::kCheckinBytes <
                  kMaxOwnBackupBytes - 1024 * 1024,
              "the lists' bounds pass what a backup may hold");

// What an import of a backup document takes: the number of records of each kind (0 when missing), and the
// records it leaves out for being past what the program holds (RecordLimits).
struct BackupSummary {
    int items = 0;
    int routines = 0;
    int specialDays = 0;
    int lifeGoals = 0;
    int wishPlans = 0;
    int inspirations = 0;
    int focus = 0;
    int leftOut = 0;

    // The records taken, of every kind.
    int records() const { return items + routines + specialDays + lifeGoals + wishPlans + inspirations + focus; }
    // Every record is left out: an import would take nothing but the account's data, and refuses the backup
    // (nothingTaken() says why).
    bool takesNothing() const { return leftOut > 0 && records() == 0; }
    QString nothingTaken() const;
    // One line of the non-zero counts, such as "备份里有 12 条待办、3 个日子", and of the records left out.
    QString describe() const;
    // Why an import refuses a backup whose list of the kind `count` counts is longer than the program holds,
    // such as "备份里有 120000 条待办，超过了本机能保存的 100000 条"; or larger, by its size.
    static QString overRecords(int BackupSummary::*count, qsizetype records, int bound);
    static QString overBytes(int BackupSummary::*count, qsizetype bound);
    static QString overCheckinBytes(qsizetype bound);
    friend bool operator==(const BackupSummary&, const BackupSummary&) = default;
};

// What a look at a backup text found: its summary, or nothing when the text is no backup; `refusal` says why
// the import would refuse a backup: a list longer than the program holds, with no summary, or every record left
// out, with the summary that counts them.
struct BackupInspection {
    std::optional<BackupSummary> summary;
    QString refusal;
};
