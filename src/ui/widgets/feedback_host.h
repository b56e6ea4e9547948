#pragma once

#include "feedback_bar.h"

#include <QObject>
#include <QPointer>

// The bar host of one main window (the "messenger"): shows at most one floating bar at a time at the
// bottom of the window, 16 px from its left, right and bottom edges. Bars belong to the window, so a bar
// outlives the page that opened it.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FeedbackHost(QWidget* window);
    void place(FeedbackBar* bar) const;

    QWidget* m_window;
    QPointer<FeedbackBar> m_current;
};
