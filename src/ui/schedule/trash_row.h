#pragma once

#include "models/trash_entry.h"

#include <QFrame>

class ElidedLabel;
class ItemActionsMenu;
class QLabel;
class QPushButton;

// One entry of the trash: the kind's icon, the title, what it is and when it goes, "恢复" and a menu with
// "彻底删除". Its object name is "trash-<kind>-<id>".
class TrashRow final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrashRow)
public:
    TrashRow(const TrashEntry& entry, const QString& subtitle, QWidget* parent = nullptr);

    const TrashEntry& entry() const { return m_entry; }
    QString title() const;
    QString subtitle() const;
    QPushButton* restoreButton() const { return m_restore; }
    ItemActionsMenu* menu() const { return m_menu; }

signals:
    void restoreRequested();
    void purgeRequested();

private:
    void restyle();

    TrashEntry m_entry;
    QWidget* m_icon = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_subtitle = nullptr;
    QPushButton* m_restore = nullptr;
    ItemActionsMenu* m_menu = nullptr;
};
