#pragma once

#include "models/shared_list.h"

#include <QFrame>

class QLabel;

// The first three members' avatars, each overlapping the one before.
class SharedAvatarStack final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedAvatarStack)
public:
    static constexpr int kShown = 3;
    explicit SharedAvatarStack(const QList<SharedMember>& members, QWidget* parent = nullptr);
    int count() const { return m_count; }

private:
    int m_count = 0;
};

// One list on the overview: title with the unseen dot, the summary line, the avatars and a chevron.
class SharedListCard final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedListCard)
public:
    explicit SharedListCard(const SharedList& list, QWidget* parent = nullptr);

    // "3 人 · 未完成 2 · 指派给我 1".
    static QString summaryOf(const SharedList& list);

    const QString& listId() const { return m_listId; }
    QString title() const;
    QString summary() const;
    bool showsUnseenDot() const;

signals:
    void tapped(const QString& listId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_listId;
    QString m_fullTitle;
    QLabel* m_title = nullptr;
    QWidget* m_dot = nullptr;
    QLabel* m_summary = nullptr;
};

// A small red dot that marks something new.
QWidget* newUnseenDot(QWidget* parent);
