#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class BusySpinner;
class QScrollArea;

// Pull-down refresh for a scroll area: scrolling up past the top (two wheel notches, or a drag of 72 px
// down with the list at its top) runs the refresh once, with a spinner at the top until it ends.
class PullRefresh final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PullRefresh)
public:
    using Refresh = std::function<QCoro::Task<void>()>;

    static constexpr int kWheelPull = 240;
    static constexpr int kDragPull = 72;

    PullRefresh(QScrollArea* area, Refresh refresh);

    bool isRefreshing() const { return m_running; }
    // What a pull does; nothing while a refresh runs.
    void trigger();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> run();
    bool atTop() const;
    void placeSpinner();

    QScrollArea* m_area; // our parent
    QObject* m_viewport;
    Refresh m_refresh;
    BusySpinner* m_spinner;
    bool m_running = false;
    int m_wheel = 0;
    std::optional<int> m_dragFrom;
};
