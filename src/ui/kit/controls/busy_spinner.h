#pragma once

#include <QWidget>

class QVariantAnimation;

// A small spinning ring in the current text colour of its parent button.
class BusySpinner final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BusySpinner)
public:
    explicit BusySpinner(int size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* m_turn;
    double m_angle = 0;
};
