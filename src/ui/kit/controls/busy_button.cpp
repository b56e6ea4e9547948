/*
 * Swaps a push button's label for a child spinner while busy; the label is stored apart from the
 * button's text, so a rename while busy shows up when the busy state ends.
 */
#include "busy_button.h"

BusyButton::BusyButton(const QString& label, QWidget* parent)
    : QPushButton(label, parent), m_label(label), m_spinner(new BusySpinner(20, this))
{
    m_spinner->hide();
    setCursor(Qt::PointingHandCursor);
}

void BusyButton::setLabel(const QString& label)
{
    m_label = label;
    if (!m_busy)
        setText(label);
    setAccessibleName(label);
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    // Keep the height of the label line while it is away.
    setMinimumHeight(busy ? height() : 0);
    setText(busy ? QString() : m_label);
    m_spinner->setVisible(busy);
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // The spinner sits in no layout, so it is centred by hand here.
    m_spinner->move((width() - m_spinner->width()) / 2, (height() - m_spinner->height()) / 2);
}
