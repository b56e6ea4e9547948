#pragma once

#include "models/item.h"

#include <QCoroTask>
#include <QFrame>
#include <QPointer>
#include <QWidget>

class AppState;
class DoneCheck;
class ElidedLabel;
class QLabel;
class QLineEdit;
class QVBoxLayout;

// One child of the item in the detail panel: its completion mark, its title (struck through when done) and
// a chevron; a tap elsewhere on the row opens the child in the panel.
class ItemDetailChildRow final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemDetailChildRow)
public:
    ItemDetailChildRow(AppState& state, const Item& child, QWidget* parent = nullptr);

    const QString& childId() const { return m_id; }
    DoneCheck* doneCheck() const { return m_check; }
    QString title() const;
    QFont titleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<AppState> m_state;
    QString m_id;
    DoneCheck* m_check = nullptr;
    ElidedLabel* m_title = nullptr;
};

// The detail panel's children: "子任务（n）", one row per child (open ones first) and the input that adds
// a child in the parent's quadrant.
class ItemDetailChildren final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ItemDetailChildren)
public:
    ItemDetailChildren(AppState& state, QString parentId, QWidget* parent = nullptr);

    QString caption() const;
    QList<ItemDetailChildRow*> rows() const;
    QLineEdit* input() const { return m_input; }
    // Shows the children as the state holds them now.
    void refresh();
    QCoro::Task<void> addChild();

private:
    QPointer<AppState> m_state;
    QString m_parentId;
    QLabel* m_caption = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QLineEdit* m_input = nullptr;
    QList<Item> m_shown;
};
