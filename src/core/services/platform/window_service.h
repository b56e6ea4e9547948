#pragma once

#include "services/storage/prefs_store.h"
#include "window_control.h"

#include <QObject>
#include <memory>
#include <optional>

// Keeps the main window above others when the user pins it (remembered across runs) and shrinks it to
// the small always-on-top mini window and back. Never throws: failures are logged and ignored.
class WindowService final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPinKey = "window_always_on_top_v1";
    static constexpr QSize kMiniSize{280, 168};

    // Created on first use over the process's preferences; tests may install their own (not owned;
    // nullptr restores the default).
    static WindowService* instance();
    static void setInstance(WindowService* service);

    explicit WindowService(PrefsStore& prefs, QObject* parent = nullptr);
    ~WindowService() override;
    Q_DISABLE_COPY_MOVE(WindowService)

    // The main window's control; start-up hands it over before init.
    void setControl(std::unique_ptr<WindowControl> control);

    void init();
    void setAlwaysOnTop(bool value);
    void toggle() { setAlwaysOnTop(!m_alwaysOnTop); }
    void enterMini();
    void exitMini();

    bool alwaysOnTop() const { return m_alwaysOnTop; }
    bool isMini() const { return m_isMini; }

signals:
    void changed();

private:
    PrefsStore& m_prefs;
    std::unique_ptr<WindowControl> m_control;
    bool m_alwaysOnTop = false;
    bool m_isMini = false;
    std::optional<QSize> m_savedSize;
    std::optional<QPoint> m_savedPosition;
    bool m_savedPin = false;
    bool m_savedMaximized = false;
};
