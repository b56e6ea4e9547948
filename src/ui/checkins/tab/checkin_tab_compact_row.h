#pragma once

#include "checkin_tab_goal_card.h"

#include <QWidget>

class AppTag;
class CheckinCheckButton;
class CheckinGoalIcon;
class CheckinMakeUpButton;
class CheckinNotDueLabel;
class CheckinOpensAtLabel;
class CheckinSpanLabel;
class ElidedLabel;
class QToolButton;

// The row of a personal goal (or of a circle nobody joined yet): icon, title, a small line of frequency,
// window, kept days and today's check-in, and at its end what can be done today.
class CheckinCompactRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinCompactRow)
public:
    // What stands at the end of the row.
    enum class Trailing { notDue, notYet, passed, check };

    CheckinCompactRow(const QString& goalId, CheckinCardActions actions, QWidget* parent = nullptr);

    void display(const CheckinGoal& goal, const CheckinCardContext& context);
    void restyle();

    static Trailing trailingOf(const CheckinGoal& goal);
    Trailing trailing() const { return m_trailing; }
    QString title() const;
    QString subtitle() const;
    AppTag* waitingTag() const { return m_waiting; }
    CheckinGoalIcon* icon() const { return m_icon; }
    CheckinSpanLabel* subtitleLabel() const { return m_subtitle; }
    // Each is null until its case first came up.
    CheckinNotDueLabel* notDueLabel() const { return m_notDue; }
    CheckinOpensAtLabel* opensAtLabel() const { return m_opensAt; }
    CheckinMakeUpButton* makeUpButton() const { return m_makeUp; }
    CheckinCheckButton* checkButton() const { return m_check; }
    QToolButton* noteButton() const { return m_note; }

private:
    void showTrailing(const CheckinGoal& goal, const CheckinCardContext& context);
    void styleNote();
    void fitTitle();

    QString m_goalId;
    CheckinCardActions m_actions;
    CheckinGoal m_goal;
    Trailing m_trailing = Trailing::notDue;
    CheckinGoalIcon* m_icon = nullptr;
    ElidedLabel* m_title = nullptr;
    AppTag* m_waiting = nullptr;
    CheckinSpanLabel* m_subtitle = nullptr;
    QWidget* m_trailingBox = nullptr;
    CheckinNotDueLabel* m_notDue = nullptr;
    CheckinOpensAtLabel* m_opensAt = nullptr;
    QString m_opensAtText;
    CheckinMakeUpButton* m_makeUp = nullptr;
    QWidget* m_checkBox = nullptr;
    QToolButton* m_note = nullptr;
    CheckinCheckButton* m_check = nullptr;
};
