#pragma once

#include "kit/icons/life_icons.h"

#include <QAbstractButton>

class QLabel;
class QVBoxLayout;

// A tappable card row of the life sheets: a leading icon, a column of texts the owner fills, and a chevron.
class LifeRowButton final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LifeRowButton)
public:
    LifeRowButton(LifeIcon icon, QWidget* parent = nullptr);

    QVBoxLayout* texts() const { return m_texts; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    LifeIcon m_icon;
    QVBoxLayout* m_texts;
};
