#pragma once

#include <QAbstractButton>
#include <QColor>

class QVariantAnimation;

// The small tab on the window's right edge that pins the window above others (and unpins it).
class WindowPinHandle final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowPinHandle)
public:
    static constexpr QSize kSize{36, 46};

    explicit WindowPinHandle(QWidget* parent = nullptr);

    QSize sizeHint() const override { return kSize; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    QColor targetBackground() const;

    bool m_pinned = false;
    QColor m_background;
    QVariantAnimation* m_fade = nullptr;
};
