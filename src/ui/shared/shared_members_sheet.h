#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class ItemActionsMenu;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SharedListState;

// The members and the invitation of one list: each member with avatar and role, the owner's menus to hand
// the list over or remove someone, and the invite code with its two copy buttons. It redraws with the state
// and shows a blank area once the list is gone.
class SharedMembersSheet final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedMembersSheet)
public:
    SharedMembersSheet(SharedListState& state, QString listId, QWidget* parent = nullptr);

    QLabel* heading() const { return m_heading; }
    QLabel* codeLabel() const { return m_code; }
    QPushButton* copyCodeButton() const { return m_copyCode; }
    QPushButton* copyMessageButton() const { return m_copyMessage; }
    // The member rows' names in list order.
    QStringList memberNames() const;
    // The owner's menu of a member's row; null when the row has none.
    ItemActionsMenu* menuOf(const QString& userId) const;

    QCoro::Task<void> _transfer(QString userId, QString name);
    QCoro::Task<void> _kick(QString userId, QString name);

private:
    void rebuild();

    QPointer<SharedListState> m_state;
    QString m_listId;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_heading = nullptr;
    QLabel* m_code = nullptr;
    QPushButton* m_copyCode = nullptr;
    QPushButton* m_copyMessage = nullptr;
};

QCoro::Task<void> showSharedMembersSheet(QWidget* context, SharedListState& state, QString listId);
