#pragma once

#include "models/shared_list.h"

#include <QDate>
#include <QFrame>

class DoneCheck;
class ElidedLabel;
class ItemActionsMenu;
class QLabel;
class SharedListState;

// The subtitle of a task row: due phrase and assignment (open) or who ticked it (done), then who added it.
QString sharedTaskSubtitle(const SharedListState& state, const SharedTask& task, QDate today);
// Open, due day readable and before today.
bool sharedTaskOverdue(const SharedTask& task, QDate today);

// One task of a shared list: the done check, the title (struck through once done), the subtitle (red when
// overdue) and a menu with "编辑" and "删除" as far as the user may. A tap elsewhere asks to open it.
class SharedTaskTile final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedTaskTile)
public:
    SharedTaskTile(const SharedListState& state, const SharedList& list, const SharedTask& task, QDate today,
                  QWidget* parent = nullptr);

    const SharedTask& task() const { return m_task; }
    DoneCheck* doneCheck() const { return m_check; }
    QString title() const;
    QString subtitle() const;
    bool subtitleIsRed() const { return m_red; }
    // Null without any entry the user may use.
    ItemActionsMenu* menu() const { return m_menu; }

signals:
    void toggleRequested(const SharedTask& task);
    void openRequested(const SharedTask& task);
    void editRequested(const SharedTask& task);
    void deleteRequested(const SharedTask& task);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SharedTask m_task;
    DoneCheck* m_check = nullptr;
    ElidedLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    ItemActionsMenu* m_menu = nullptr;
    bool m_red = false;
};
