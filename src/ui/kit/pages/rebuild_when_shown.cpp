#include "rebuild_when_shown.h"

#include <QEvent>
#include <QWidget>

RebuildWhenShown::RebuildWhenShown(QWidget* widget, std::function<void()> rebuild)
    : QObject(widget), m_widget(widget), m_rebuild(std::move(rebuild))
{
    widget->installEventFilter(this);
}

bool RebuildWhenShown::now()
{
    m_owed = !m_widget->isVisible();
    return !m_owed;
}

bool RebuildWhenShown::eventFilter(QObject* watched, QEvent* event)
{
    // Before the widget's own showEvent, which may lay out what the rebuild makes.
    if (watched == m_widget && event->type() == QEvent::Show && m_owed)
        m_rebuild();
    return false;
}
