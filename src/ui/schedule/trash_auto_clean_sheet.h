#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QList>
#include <optional>

class AppSheet;

// The content of the auto-clean picker: the heading, how the period counts, and one row per period with
// the current one ticked. A tap closes the sheet with that period (0 for "从不").
class TrashAutoCleanSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrashAutoCleanSheet)
public:
    // 0 (never), 30, 90, 365.
    static QList<int> periods() { return {0, 30, 90, 365}; }

    TrashAutoCleanSheet(AppSheet& sheet, std::optional<int> current);

    // The row of a period, to tap in tests.
    QWidget* rowFor(int days) const;
    int checkedPeriod() const { return m_checked; }

private:
    QList<QWidget*> m_rows;
    int m_checked = 0;
};

// The chosen period, 0 for "从不"; none when the sheet was dismissed.
QCoro::Task<std::optional<int>> pickTrashAutoClean(QWidget* context, std::optional<int> current);
