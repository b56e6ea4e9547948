#pragma once

#include "models/checkin.h"

#include <QFrame>
#include <QWidget>

class CheckinState;
class QLabel;

// Opens the check-ins: the check-in tab when it is on, else the check-in page on top.
void openTodayCheckins(QWidget* context, bool checkinTabEnabled);

// The Today tab's row about the day's check-ins: how many are still open (emphasised), or, with the
// check-in tab off, that all are done, that none is due or just the way in. A click opens the check-ins.
class TodayCheckinStrip final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayCheckinStrip)
public:
    // Null when there is nothing to say; no check-in state counts as no goals.
    static TodayCheckinStrip* make(const CheckinState* checkins, bool checkinTabEnabled, QWidget* parent = nullptr);
    TodayCheckinStrip(const QString& text, bool emphasised, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    bool emphasised() const { return m_emphasised; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
    bool m_emphasised = false;
};

// A goal checked today in the done section, tagged "打卡", with its check-in time ("（补打）" for a
// make-up); drawn at 70 %, a click opens the check-ins.
class TodayDoneCheckinTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TodayDoneCheckinTile)
public:
    explicit TodayDoneCheckinTile(const CheckinGoal& goal, QWidget* parent = nullptr);

    const CheckinGoal& goal() const { return m_goal; }
    // Empty when the goal carries no check-in time.
    QString subtitle() const;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CheckinGoal m_goal;
    QLabel* m_subtitle = nullptr;
};
