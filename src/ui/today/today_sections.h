#pragma once

#include "models/item.h"
#include "models/routine.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class AppState;
class DoneCheck;
class ElidedLabel;
class ItemActionsMenu;
class QLabel;
class QPushButton;

// A routine of today, own or of a wish plan: its time and reminder lead (own) or wish tag (plan), struck
// through and drawn at 60 % once checked; the check marks it done or takes that back.
class TodayRoutineTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayRoutineTile)
public:
    static constexpr double kDoneOpacity = 0.6;

    TodayRoutineTile(AppState& state, const Routine& routine, bool planRoutine, QWidget* parent = nullptr);

    const Routine& routine() const { return m_routine; }
    DoneCheck* doneCheck() const { return m_check; }
    bool isDoneShown() const { return m_done; }
    QString subtitle() const;
    double opacity() const;
    // The plan-routine menu; null for an own routine.
    ItemActionsMenu* planMenu() const { return m_planMenu; }

private:
    QPointer<AppState> m_state;
    Routine m_routine;
    ItemActionsMenu* m_planMenu = nullptr;
    bool m_done = false;
    DoneCheck* m_check = nullptr;
    QLabel* m_subtitle = nullptr;
};

// An item done today in the done section: ticked (a tap reopens it), muted and struck through, with its
// completion time; drawn at 70 %.
class TodayDoneItemTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayDoneItemTile)
public:
    TodayDoneItemTile(const Item& item, std::function<void(const Item&)> onCheckTap, QWidget* parent = nullptr);

    const Item& item() const { return m_item; }
    DoneCheck* doneCheck() const { return m_check; }
    QString subtitle() const;

private:
    Item m_item;
    DoneCheck* m_check = nullptr;
    QLabel* m_subtitle = nullptr;
};

// A routine checked today in the done section, tagged "例行"; a tap on the check takes the check back.
class TodayDoneRoutineTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayDoneRoutineTile)
public:
    TodayDoneRoutineTile(AppState& state, const Routine& routine, QWidget* parent = nullptr);

    const Routine& routine() const { return m_routine; }
    DoneCheck* doneCheck() const { return m_check; }

private:
    Routine m_routine;
    DoneCheck* m_check = nullptr;
};

// "今日例行 d/n" with "管理", which opens the routines page.
class TodayRoutinesHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayRoutinesHeader)
public:
    TodayRoutinesHeader(int done, int total, QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QPushButton* manageButton() const { return m_manage; }

private:
    QString m_title;
    QPushButton* m_manage = nullptr;
};

// "今天已完成 n 项", tapped anywhere to open or close the rows, with "今天的Plindo ›" to the day timeline.
class TodayDoneHeader final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayDoneHeader)
public:
    TodayDoneHeader(int count, bool expanded, QWidget* parent = nullptr);

    QString title() const;
    QPushButton* timelineButton() const { return m_timeline; }

signals:
    void toggled();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QPushButton* m_timeline = nullptr;
};
