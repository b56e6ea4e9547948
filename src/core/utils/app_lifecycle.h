#pragma once

#include <QObject>

// Where the application stands towards the user; only resumed means the window is in front.
enum class AppLifecycleState { resumed, inactive, hidden, paused, detached };

// The process's lifecycle as the core sees it. The UI layer feeds it from the platform's application
// state; core objects that care whether the window is in front listen here.
class AppLifecycle final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppLifecycle)
public:
    static AppLifecycle& instance();

    AppLifecycleState state() const { return m_state; }
    // Every report reaches the listeners, a repeated one too (a resumed report asks for a fresh look).
    void report(AppLifecycleState state);

signals:
    void stateChanged(AppLifecycleState state);

private:
    AppLifecycle() = default;
    AppLifecycleState m_state = AppLifecycleState::resumed;
};
