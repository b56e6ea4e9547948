#pragma once

// The kit's controls: buttons, switches, tags, wheels and pickers, avatars. The kit includes no area and not
// the application layer.

#include <QAbstractButton>

// An on/off switch drawn as a track with a round thumb, in the theme's primary colour when on.
class AppSwitch final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSwitch)
public:
    explicit AppSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override { return {52, 32}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A row of a form with a title, a smaller subtitle and a switch at the right; a click anywhere flips it.
class SwitchRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitchRow)
public:
    SwitchRow(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    AppSwitch* toggle() const { return m_switch; }
    bool isOn() const;
    void setOn(bool on);
    QString subtitle() const;
    void setSubtitle(const QString& subtitle);

signals:
    void toggled(bool on);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AppSwitch* m_switch;
    class QLabel* m_subtitle;
};
