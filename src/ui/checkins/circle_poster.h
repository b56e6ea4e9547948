#pragma once

#include "kit/paint/poster_parts.h"
#include "kit/sheets/poster_dialog.h"
#include "models/checkin.h"

#include <QCoroTask>
#include <QDate>
#include <QSet>

// One member's month as a bar of equal segments, one per day: white for a check-in, faint for the rest.
class PosterDayBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PosterDayBar)
public:
    PosterDayBar(int days, QSet<int> marked, QWidget* parent = nullptr);
    int dayCount() const { return m_days; }
    const QSet<int>& marked() const { return m_marked; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_days;
    QSet<int> m_marked;
};

// A ranked member on the circle poster: rank, name, "连续 <streak> · 本月 <n>" and the day bar.
class MemberRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemberRow)
public:
    MemberRow(int rank, const CheckinMember& member, int daysInMonth, QWidget* parent = nullptr);
    const CheckinMember& member() const { return m_member; }
    int rank() const { return m_rank; }
    QString figuresText() const;
    PosterDayBar* dayBar() const { return m_bar; }

private:
    int m_rank;
    CheckinMember m_member;
    PosterDayBar* m_bar = nullptr;
};

// The circle poster: a shared goal's month, 340 wide, with up to eight members ranked.
class CirclePosterCard final : public PosterCardSurface {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CirclePosterCard)
public:
    // `today` is the clock's calendar date.
    CirclePosterCard(const CheckinGoal& goal, const QList<CheckinMember>& members, const QString& month, QDate today,
                     QWidget* parent = nullptr);
    const QList<MemberRow*>& rows() const { return m_rows; }
    // The invite code box, or null without a code.
    QWidget* inviteBox() const { return m_invite; }

private:
    QList<MemberRow*> m_rows;
    QWidget* m_invite = nullptr;
};

// The circle poster's dialog; saves as "结伴打卡海报".
class CirclePosterDialog final : public PosterDialogFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CirclePosterDialog)
public:
    CirclePosterDialog(QWidget* context, const CheckinGoal& goal, const QList<CheckinMember>& members,
                       const QString& month, QDate today);
};

// Shows the circle poster of a shared goal with all its members for `month` ("yyyy-MM"); completes when the
// dialog closes. `today` defaults to the clock's calendar date.
QCoro::Task<void> showCirclePosterDialog(QWidget* context, CheckinGoal goal, QList<CheckinMember> members,
                                         QString month, QDate today = {});
