#pragma once

#include "models/checkin.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QWidget>

class ItemActionsMenu;
class QLabel;
class QPushButton;
class UserAvatar;

// One member's month as a row of thin bars of equal width, one per day: the member's days in the colour,
// the others a faint neutral.
class MonthHeatStrip final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MonthHeatStrip)
public:
    MonthHeatStrip(const QStringList& monthDays, int daysInMonth, QColor color, QWidget* parent = nullptr);

    int dayCount() const { return m_days; }
    const QSet<int>& marked() const { return m_marked; }
    QSize sizeHint() const override { return {m_days * 6, 8}; }
    QSize minimumSizeHint() const override { return {m_days * 2, 8}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_days;
    QSet<int> m_marked;
    QColor m_color;
};

// What one tile shows of its member, beyond the member record.
struct CheckinMemberTileContext {
    bool own = false;
    bool viewerIsOwner = false; // the signed-in user owns the circle (and the goal is shared)
    bool scheduledToday = false;
    int daysInMonth = 30;
    QColor goalColor;
};

// A member of the partners card: avatar, name, figures, today's state, note, month strip, reactions and
// the actions for another member. A tap on the tile shows that member's month.
class CheckinMemberTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinMemberTile)
public:
    CheckinMemberTile(const CheckinMember& member, const CheckinMemberTileContext& context, QWidget* parent = nullptr);

    const CheckinMember& member() const { return m_member; }
    UserAvatar* avatar() const { return m_avatar; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* figuresLabel() const { return m_figures; }
    QLabel* todayLabel() const { return m_today; }
    QLabel* noteLabel() const { return m_note; }
    QWidget* ownerTag() const { return m_ownerTag; }
    MonthHeatStrip* strip() const { return m_strip; }
    // Null when the tile has no reaction row.
    QWidget* reactionRow() const { return m_reactionRow; }
    QLabel* reactionsLabel() const { return m_reactions; }
    QPushButton* reactButton() const { return m_react; }
    QPushButton* nudgeButton() const { return m_nudge; }
    ItemActionsMenu* menu() const { return m_menu; }

signals:
    void tapped();
    void reactRequested();
    void nudgeRequested();
    void kickRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CheckinMember m_member;
    UserAvatar* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_figures = nullptr;
    QLabel* m_today = nullptr;
    QLabel* m_note = nullptr;
    QWidget* m_ownerTag = nullptr;
    MonthHeatStrip* m_strip = nullptr;
    QWidget* m_reactionRow = nullptr;
    QLabel* m_reactions = nullptr;
    QPushButton* m_react = nullptr;
    QPushButton* m_nudge = nullptr;
    ItemActionsMenu* m_menu = nullptr;
};

// "伙伴 · <n> 人" with one tile per member in the service's order.
class CheckinMembersCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinMembersCard)
public:
    CheckinMembersCard(const QList<CheckinMember>& members, const QString& myUserId, const CheckinGoal& goal,
                       int daysInMonth, QColor goalColor, QWidget* parent = nullptr);

    QLabel* heading() const { return m_heading; }
    const QList<CheckinMemberTile*>& tiles() const { return m_tiles; }

signals:
    void memberTapped(const QString& userId);
    void reactRequested(const CheckinMember& member);
    void nudgeRequested(const CheckinMember& member);
    void kickRequested(const CheckinMember& member);

private:
    QLabel* m_heading = nullptr;
    QList<CheckinMemberTile*> m_tiles;
};
