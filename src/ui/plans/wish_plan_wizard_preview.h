#pragma once

#include "models/plan_draft.h"

#include <QDate>
#include <QList>
#include <QWidget>

class LifeGoal;
class QLabel;
class QPushButton;
class QToolButton;

// One task of the draft in the preview: its kind's icon, title, timing line and "不要这一条".
class WishPlanTaskCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishPlanTaskCard)
public:
    WishPlanTaskCard(const PlanDraftTask& task, QDate today, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QToolButton* removeButton() const { return m_remove; }

signals:
    void tapped();
    void removeRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QToolButton* m_remove;
};

// The last step: the pending plan's draft with its notices, phase blocks and task cards, and the buttons
// that adopt it or leave it for later. Rebuilt whenever the draft changes.
class WishPlanPreviewView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WishPlanPreviewView)
public:
    WishPlanPreviewView(const LifeGoal& wish, const PendingPlan& pending, QDate today, bool adopting,
                        QWidget* parent = nullptr);

    // Cards in draft order of the tasks shown (tasks of no phase are not shown).
    QList<WishPlanTaskCard*> cards() const { return m_cards; }
    // The draft index of each card.
    QList<int> cardTasks() const { return m_cardTasks; }
    QPushButton* addButton(int phaseIndex) const;
    QPushButton* adoptButton() const { return m_adopt; }
    QPushButton* laterButton() const { return m_later; }
    // Every text line of the view, for checks of what it says.
    QStringList texts() const;

signals:
    void editRequested(int taskIndex);
    void removeRequested(int taskIndex);
    void addRequested(int phaseIndex);
    void adoptRequested();
    void laterRequested();

private:
    QWidget* phaseBlock(const PendingPlan& pending, const PlanPhase& phase, QDate today);

    QList<WishPlanTaskCard*> m_cards;
    QList<int> m_cardTasks;
    QList<QPair<int, QPushButton*>> m_addButtons;
    QPushButton* m_adopt = nullptr;
    QPushButton* m_later = nullptr;
};
