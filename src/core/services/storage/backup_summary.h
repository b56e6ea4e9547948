#pragma once

#include <QString>
#include <optional>

// What a backup document holds: the number of elements of each record array (0 when missing).
struct BackupSummary {
    int items = 0;
    int routines = 0;
    int specialDays = 0;
    int lifeGoals = 0;
    int wishPlans = 0;
    int inspirations = 0;
    int focus = 0;

    // One line of the non-zero counts, such as "备份里有 12 条待办、3 个日子".
    QString describe() const;
    friend bool operator==(const BackupSummary&, const BackupSummary&) = default;
};

// What a look at a backup text found: its summary, or nothing when the text is no backup.
struct BackupInspection {
    std::optional<BackupSummary> summary;
};
