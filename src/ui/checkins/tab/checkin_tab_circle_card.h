#pragma once

#include "checkin_tab_goal_card.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class AppTag;
class CheckinGoalIcon;
class CheckinSpanLabel;
class ElidedLabel;
class FlowLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QVariantAnimation;
class UserAvatar;

// A member's avatar on the circle card: tinted with a check badge once checked today, dimmed before.
class CheckinMemberAvatar final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinMemberAvatar)
public:
    static constexpr double kRadius = 16;

    CheckinMemberAvatar(const CheckinMember& member, QWidget* parent = nullptr);
    const CheckinMember& member() const { return m_member; }
    UserAvatar* avatar() const { return m_avatar; }
    QSize sizeHint() const override { return {36, 36}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CheckinMember m_member;
    UserAvatar* m_avatar;
};

// One of the circle's latest check-ins; a partner's line ends in a reaction icon and sends a reaction.
class CheckinRecentLine final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinRecentLine)
public:
    CheckinRecentLine(const CheckinMember& member, bool partner, std::function<void()> react, QWidget* parent = nullptr);
    QString text() const;
    bool isPartner() const { return m_partner; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ElidedLabel* m_text;
    bool m_partner;
    std::function<void()> m_react;
};

// The circle card's own check-in control. When its state changes ("checked", "checking", "idle") the new one
// fades in over the old while growing from 0.96 (at once when motion is reduced).
class CheckinCircleAction final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinCircleAction)
public:
    static constexpr int kSwitchMs = 220;

    CheckinCircleAction(const QString& goalId, CheckinCardActions actions, QWidget* parent = nullptr);
    void display(const CheckinGoal& goal, bool busy);
    // Builds the control again in the current theme.
    void redraw(const CheckinGoal& goal, bool busy);

    QString state() const { return m_state; }
    QString text() const;
    QPushButton* mainButton() const { return m_main; }
    QPushButton* noteButton() const { return m_note; }
    bool isSwitching() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild(const CheckinGoal& goal, bool busy);

    QString m_goalId;
    CheckinCardActions m_actions;
    QString m_state;
    QString m_key; // everything the control shows, to skip rebuilding an unchanged one
    QWidget* m_content = nullptr;
    QPushButton* m_main = nullptr;
    QPushButton* m_note = nullptr;
    QPixmap m_old;
    QPointer<QVariantAnimation> m_switch;
};

// The card of a circle with partners: the circle's day at a glance (avatars, latest check-ins, reactions
// received) and the user's own check-in. Tapping a partner sends a reaction to one who checked in, or a nudge
// to one who has not.
class CheckinCircleCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinCircleCard)
public:
    static constexpr int kShownAvatars = 8;

    CheckinCircleCard(const QString& goalId, CheckinCardActions actions, QWidget* parent = nullptr);

    void display(const CheckinGoal& goal, const CheckinCardContext& context);
    void restyle();

    void _onMemberTap(const CheckinMember& member);

    QString title() const;
    QString subtitle() const;
    QString countText() const;
    QList<CheckinMemberAvatar*> avatars() const { return m_avatars; }
    // "+n" when more members than avatars; empty otherwise.
    QString moreBadgeText() const;
    QList<CheckinRecentLine*> recentLines() const { return m_recent; }
    QString receivedText() const;
    // "今天全员到齐 🎉" once everybody checked in; empty otherwise.
    QString allDoneText() const;
    CheckinCircleAction* action() const { return m_action; }

private:
    void rebuildMembers();
    void styleCount();

    QString m_goalId;
    CheckinCardActions m_actions;
    CheckinGoal m_goal;
    CheckinCardContext m_context;
    bool m_membersShown = false;
    CheckinGoalIcon* m_icon = nullptr;
    ElidedLabel* m_title = nullptr;
    AppTag* m_tag = nullptr;
    CheckinSpanLabel* m_subtitle = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_avatarBox = nullptr;
    FlowLayout* m_avatarFlow = nullptr;
    QList<CheckinMemberAvatar*> m_avatars;
    QLabel* m_more = nullptr;
    QWidget* m_recentBox = nullptr;
    QList<CheckinRecentLine*> m_recent;
    QLabel* m_received = nullptr;
    QLabel* m_allDone = nullptr;
    CheckinCircleAction* m_action = nullptr;
};
