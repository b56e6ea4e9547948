#pragma once

// The update area: the dialog that offers, downloads and installs a new version.

#include "kit/sheets/modal_overlay.h"
#include "update/update_info.h"

#include <QCoroTask>

class QLabel;
class QPushButton;
class QScrollArea;
class UpdateDownloadController;
class UpdateProgressBar;

// The offer of a newer version: download in front or in the background, retry, install. It follows the
// controller while the controller works on the same build; closing it never stops a download.
class UpdateDialog final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateDialog)
public:
    UpdateDialog(QWidget* context, UpdateInfo info, UpdateDownloadController& controller);

    bool forced() const;
    // Whether a tap outside, Back or Escape may close it now.
    bool closable() const;
    // The visible buttons, in order, by their texts.
    QStringList buttonTexts() const;
    QPushButton* button(const QString& text) const;
    QString statusText() const;
    QString errorText() const;
    UpdateProgressBar* progressBar() const { return m_progress; }

protected:
    QRect panelGeometry() const override;
    QRect panelStartGeometry() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    bool sameTask() const;

    UpdateInfo m_info;
    UpdateDownloadController& m_controller;
    QLabel* m_forcedNote = nullptr;
    UpdateProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_hint = nullptr;
    QLabel* m_error = nullptr;
    QList<QPushButton*> m_buttons;
    bool m_closeScheduled = false;
};

// A thin linear bar: a value from 0 to 1, or a running stripe without one.
class UpdateProgressBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateProgressBar)
public:
    explicit UpdateProgressBar(QWidget* parent = nullptr);
    void setValue(std::optional<double> value);
    std::optional<double> value() const { return m_value; }
    QSize sizeHint() const override { return {200, 4}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::optional<double> m_value;
    int m_timer = 0;
    double m_phase = 0;
};

// Shows the offer; completes when the dialog closes.
QCoro::Task<void> showUpdateDialog(QWidget* context, const UpdateInfo& info,
                                   UpdateDownloadController* controller = nullptr);
// Asks before installing a package that finished in the background: true for "立即安装".
QCoro::Task<bool> confirmBackgroundInstall(QWidget* context, const UpdateInfo& info);
// Connects the controller to the screens: the current page, the retry bar and the question above.
void connectUpdateControllerToScreens(UpdateDownloadController& controller);
