#pragma once

#include "feedback_bar.h"

#include <QObject>
#include <QPointer>

// The bar host of one main window (the "messenger"): shows at most one floating bar at a time at the
// bottom of its bar area, 16 px from the area's left, right and bottom edges. The area is the whole window
// unless a page set one that is showing. Bars belong to the window, so a bar outlives the page that opened it.
class FeedbackHost final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedbackHost)
public:
    // The host of the window holding `widget` (created on first use).
    static FeedbackHost* of(QWidget* widget);

    // The bar on screen, or null.
    FeedbackBar* currentBar() const { return m_current; }
    // Shows a bar, first hiding the one on screen.
    FeedbackBar* show(const BarRequest& request);
    void hideCurrent();
    // Bars float over `area` (a descendant of the window) while it shows, so that they keep clear of the
    // navigation around it; over the whole window otherwise.
    void setBarArea(QWidget* area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FeedbackHost(QWidget* window);
    void place(FeedbackBar* bar) const;

    QWidget* m_window;
    QPointer<QWidget> m_area;
    QPointer<FeedbackBar> m_current;
};
