#include "grow_as_read.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class ReadGrowth final : public QObject {
    Q_DISABLE_COPY_MOVE(ReadGrowth)
public:
    ReadGrowth(QScrollArea* area, Qt::Orientation orientation, int reach, std::function<bool()> grow)
        : QObject(area), m_area(area), m_content(area->widget()), m_orientation(orientation), m_reach(reach),
          m_grow(std::move(grow))
    {
        QScrollBar* bar = this->bar();
        connect(bar, &QScrollBar::actionTriggered, this, [this] {
            // Before the action is applied the bar's slider position is where it is going.
            if (this->bar()->sliderPosition() >= this->bar()->maximum() - m_reach)
                m_grow();
        });
        connect(bar, &QScrollBar::rangeChanged, this, &ReadGrowth::fillLater);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
        area->installEventFilter(this);
        if (m_content)
            m_content->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((watched == m_area && event->type() == QEvent::Show) ||
            (watched != m_area && event->type() == QEvent::LayoutRequest))
            fillLater();
        return false;
    }

private:
    QScrollBar* bar() const
    {
        return m_orientation == Qt::Vertical ? m_area->verticalScrollBar() : m_area->horizontalScrollBar();
    }

    // Looked at once the layouts in flight have settled.
    void fillLater()
    {
        if (m_fillQueued)
            return;
        m_fillQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_fillQueued = false;
                if (m_area->isVisible() && bar()->maximum() <= 0 && shorterThanViewport())
                    m_grow();
            },
            Qt::QueuedConnection);
    }

    // Also called while the area is being destroyed (its focus is cleared then): only the content is read.
    // The bar's range can still be the one from before the last layout pass (on a first showing it has
    // not been set yet); the content's own wish for space is up to date.
    bool shorterThanViewport() const
    {
        const QWidget* content = m_content;
        if (!content)
            return false;
        const QSize view = m_area->viewport()->size();
        if (m_orientation == Qt::Horizontal)
            return content->sizeHint().width() <= view.width();
        const int need =
            content->hasHeightForWidth() ? content->heightForWidth(view.width()) : content->sizeHint().height();
        return need <= view.height();
    }

    void focusMoved(QWidget* now)
    {
        const QWidget* content = m_content;
        if (!now || !content || !content->isAncestorOf(now))
            return;
        const QPoint farEdge = now->mapTo(content, QPoint(now->width(), now->height()));
        const bool near = m_orientation == Qt::Vertical ? farEdge.y() >= content->height() - m_reach
                                                        : farEdge.x() >= content->width() - m_reach;
        if (near)
            m_grow();
    }

    QScrollArea* m_area; // the parent
    QPointer<QWidget> m_content;
    Qt::Orientation m_orientation;
    int m_reach;
    std::function<bool()> m_grow;
    bool m_fillQueued = false;
};

} // namespace

void growAsRead(QScrollArea* area, Qt::Orientation orientation, int reach, std::function<bool()> grow)
{
    new ReadGrowth(area, orientation, reach, std::move(grow));
}
