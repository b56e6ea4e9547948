#pragma once

#include <QColor>
#include <QFrame>
#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

enum class BarIconKind { success, info, warning, error };

// What one floating bar shows and how long it lasts.
struct BarRequest {
    QColor background, textColor, iconColor;
    BarIconKind icon = BarIconKind::info;
    int durationMs = 3000;
    QString message;
    QString actionLabel;
    std::function<void()> onAction;
    QString secondaryActionLabel;
    std::function<void()> onSecondaryAction;
};

// One floating bar: icon, wrapping message, optional secondary button, optional action with a close icon.
// A bar without the primary action times out by itself after its duration; one with it persists until
// closed. It reports `closed` once, however it ends.
class FeedbackBar final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedbackBar)
public:
    enum class CloseReason { timeout, action, dismissed, hidden };
    Q_ENUM(CloseReason)

    explicit FeedbackBar(const BarRequest& request, QWidget* parent);

    const BarRequest& request() const { return m_request; }
    bool persists() const { return m_persists; }
    bool isClosed() const { return m_closed; }
    QPushButton* actionButton() const { return m_action; }
    QPushButton* secondaryButton() const { return m_secondary; }
    QToolButton* closeButton() const { return m_close; }
    QString messageText() const;

    // Starts the bar's own timeout (for bars that do not persist).
    void start();
    // Closes the bar; it leaves with its exit animation and deletes itself.
    void close(CloseReason reason);

signals:
    void closed(FeedbackBar::CloseReason reason);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BarRequest m_request;
    bool m_persists = false;
    bool m_closed = false;
    int m_timeoutId = 0;
    QLabel* m_message = nullptr;
    QPushButton* m_action = nullptr;
    QPushButton* m_secondary = nullptr;
    QToolButton* m_close = nullptr;
};

// Draws the bars' rounded icons (check, info, warning, error) in one colour.
class BarIcon final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BarIcon)
public:
    BarIcon(BarIconKind kind, const QColor& color, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BarIconKind m_kind;
    QColor m_color;
};
