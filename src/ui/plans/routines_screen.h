#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class AppState;
class EmptyState;
class PageBar;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class RoutineCard;
class RoutinePlanGroup;
class Routine;
class WishPlan;

// "例行日常": every routine of the user. First the user's own (switch, edit, delete with undo), then one
// group per running or paused wish plan with the routines of now and, folded, those of later phases.
// Rebuilt whenever the central state changes; which plans are unfolded lives as long as the page.
class RoutinesScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RoutinesScreen)
public:
    explicit RoutinesScreen(AppState& state, QWidget* parent = nullptr);

    // What is shown (tests).
    PageBar* bar() const { return m_bar; }
    QPushButton* addButton() const { return m_fab; }
    // Null while there are routines to list.
    EmptyState* emptyState() const { return m_empty; }
    QList<RoutineCard*> routineCards() const { return m_cards; }
    QList<RoutinePlanGroup*> planGroups() const { return m_groups; }
    // The section headers in order.
    QStringList sectionTitles() const;
    // The dimmed "还没有自己加的例行", or null.
    QLabel* noOwnLine() const { return m_noOwn; }

    void build();
    void _openEditor(const QString& routineId = {});
    QCoro::Task<void> _delete(QString routineId);

signals:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _empty();
    RoutineCard* _routineCard(const Routine& routine);
    RoutinePlanGroup* _planGroup(const WishPlan& plan);
    void clearList();
    void placeFab();
    void restyle();

    QPointer<AppState> m_state;
    QSet<QString> m_unfolded;
    PageBar* m_bar = nullptr;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_emptyHost = nullptr;
    EmptyState* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<RoutineCard*> m_cards;
    QList<RoutinePlanGroup*> m_groups;
    QLabel* m_noOwn = nullptr;
    QPushButton* m_fab = nullptr;
};
