#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

// Runs a job once a window has painted its first frame: start-up work the first screen does not show waits
// for it, so it never delays that frame. A window that is not painted soon (started minimised, or on a
// screen that is off) does not hold the job back for longer than kLatestMs. The job goes with the window if
// the window goes first.
class AfterFirstPaint final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AfterFirstPaint)
public:
    static constexpr int kLatestMs = 3000;

    static void run(QWidget* window, std::function<void()> job);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AfterFirstPaint(QWidget* window, std::function<void()> job);
    void fireSoon();

    QPointer<QWidget> m_window;
    std::function<void()> m_job;
    bool m_due = false;
};
