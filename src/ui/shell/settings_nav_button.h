#pragma once

#include <QPointer>
#include <QToolButton>
#include <functional>

// The settings entry of a tab page's title bar on narrow windows: a gear button that opens the settings
// page. On wide windows the home shell's side rail carries that entry, so the button shrinks to nothing.
class SettingsNavButton final : public QToolButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsNavButton)
public:
    static constexpr int kWideFrom = 840;

    explicit SettingsNavButton(QWidget* parent = nullptr);

    // True when the widget's window is narrower than 840 logical pixels.
    static bool isNarrow(const QWidget* widget);
    // How the settings page is pushed; start-up installs the navigator's. Given the button pressed.
    static void setOpenSettings(std::function<void(QWidget* from)> open);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void watchWindow();
    void updateForWidth();

    QPointer<QWidget> m_watched;
    bool m_narrow = false;
    bool m_applied = false;
};
