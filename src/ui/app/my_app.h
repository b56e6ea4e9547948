#pragma once

#include "app_objects.h"

#include <QPointer>
#include <QWidget>

class AppNavigator;
class QAbstractAnimation;
class WindowPinHandle;

// The root of the screen tree: the main window, titled "Plindo". It holds the root navigator (whose first
// page is the screen start-up gives) and, in a strip of its own at the right edge beside the pages, the
// window's pin handle; while the window is the mini
// window, the pages stay alive but hidden, their running animations paused, and the mini view fills the
// window instead. The theme follows the central state's pack and light/dark mode ("system" follows the
// platform's choice).
class MyApp final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MyApp)
public:
    // While hidden behind the mini window, pages are laid out at this size so none collapses.
    static constexpr QSize kHiddenLayoutSize{420, 720};
    static constexpr int kPinHandleTop = 120;

    // `systemDark`: the platform's own choice, read before the application's theme replaced its palette.
    MyApp(const AppObjects& objects, QWidget* firstScreen, bool systemDark = false, QWidget* parent = nullptr);
    ~MyApp() override;

    // Lends the objects (and applies their theme) before the root is built: its first screen may build
    // screens that read them, such as the gate's home shell on a kept session.
    static void lendObjects(const AppObjects& objects, bool systemDark);

    AppNavigator* navigator() const { return m_navigator; }
    WindowPinHandle* pinHandle() const { return m_pin; }
    // The mini view while the window is the mini window, else null.
    QWidget* miniView() const { return m_mini; }

    // Set for the program's main window: closing it ends the event loop even while a dialog is open.
    void setQuitWhenClosed(bool quit) { m_quitWhenClosed = quit; }
    bool quitWhenClosed() const { return m_quitWhenClosed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onWindowChanged();
    void applyTheme();
    void layoutLayers();
    void pauseHiddenAnimations();
    void resumeHiddenAnimations();

    AppNavigator* m_navigator;
    WindowPinHandle* m_pin;
    QPointer<QWidget> m_mini;
    QPointer<QWidget> m_immersiveTop;
    QList<QPointer<QAbstractAnimation>> m_pausedAnimations;
    bool m_systemDark;
    bool m_quitWhenClosed = false;
};
