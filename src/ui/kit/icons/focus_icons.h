#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QWidget>

class QPainter;
class QRectF;

// The icons of the focus views and of the option sheets that the other sets lack, in the same 24-unit grid.
enum class FocusIcon {
    play, pause, openInFull, task, check, radioOn, radioOff,
    cup, refresh, close, flag, fullscreen, exitFullscreen, pictureInPicture, barChart, skip, bellOff,
    chevronRight
};

struct FocusIcons {
    static QPainterPath shape(FocusIcon icon);
    static void paint(QPainter& p, FocusIcon icon, const QRectF& box, const QColor& color);
    static QIcon icon(FocusIcon icon, const QColor& color);
};

// A widget that shows one icon of a set at a fixed size.
class IconBox final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IconBox)
public:
    IconBox(const QIcon& icon, int size, QWidget* parent = nullptr);
    void setIcon(const QIcon& icon);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
};
