#pragma once

#include "checkin_store.h"

#include <QDate>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

class AuthStore;
struct ServiceUser;

namespace checkin_service {

// Who asks, by which clock, and the service's time of the request.
struct Viewer {
    QString userId;
    UserClock clock;
    qint64 now = 0; // UTC microseconds

    QDate today() const { return logicalDayOf(now, clock); }
};

// The replies of the check-in area, computed from the stored check-ins for one viewer. Each member's
// "today" is that member's own logical day (by the offset their device last sent and their day start);
// clock times are shown at the offset the check-in was made with.
class CheckinViews final {
public:
    CheckinViews(CheckinStore& store, AuthStore& auth, Viewer viewer);

    QJsonObject goal(const GoalRow& goal);
    QJsonObject list();
    QJsonObject archivedList();
    QJsonObject detail(const GoalRow& goal, QDate month);
    QJsonObject stats();
    QJsonObject calendar(QDate month);
    QJsonObject day(QDate day);
    QJsonObject annual(int year);

    // The user's logical today by their own clock.
    QDate todayOf(const QString& userId);

private:
    struct Member {
        MemberRow row;
        QString name;
        QString avatar;
        QString avatarUrl;
        UserClock clock;
        QMap<QString, RecordRow> days; // day key to the check-in
    };

    QList<Member> membersOf(const GoalRow& goal);
    UserClock clockOf(const QString& userId);
    QJsonObject goalJson(const GoalRow& goal, const QList<Member>& members);
    QJsonObject memberJson(const GoalRow& goal, const Member& member);
    int circleStreak(const GoalRow& goal, const QList<Member>& members) const;

    CheckinStore& m_store;
    AuthStore& m_auth;
    Viewer m_viewer;
    QHash<QString, UserClock> m_clocks;
};

} // namespace checkin_service
