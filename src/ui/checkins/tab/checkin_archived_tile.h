#pragma once

#include "models/checkin.h"

#include <QWidget>

class QLabel;
class QPushButton;

// One archived goal: its badge, title and "每天 · 3 人结伴 · 归档于 2025-03-01", and "恢复" for its owner or
// "发起人已归档" for a member, since only the owner can bring it back.
class CheckinArchivedTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinArchivedTile)
public:
    explicit CheckinArchivedTile(const CheckinGoal& goal, QWidget* parent = nullptr);

    const CheckinGoal& goal() const { return m_goal; }
    QString subtitle() const;
    // Null for a member.
    QPushButton* restoreButton() const { return m_restore; }
    // Null for the owner.
    QLabel* memberNote() const { return m_memberNote; }

    static QString subtitleOf(const CheckinGoal& goal);

signals:
    void restoreRequested(const CheckinGoal& goal);

private:
    CheckinGoal m_goal;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_restore = nullptr;
    QLabel* m_memberNote = nullptr;
};
