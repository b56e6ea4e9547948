#pragma once

#include <QToolButton>

// The back arrow at the start of a page's title bar (40 by 40).
class BackButton final : public QToolButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BackButton)
public:
    explicit BackButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
