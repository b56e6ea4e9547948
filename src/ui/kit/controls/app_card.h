#pragma once

#include <QFrame>

// A container drawn as the theme's card (outlined, soft, glass or sticker), restyled on theme changes.
class AppCard final : public QFrame {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppCard)
public:
    explicit AppCard(QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updateMargins();
};
