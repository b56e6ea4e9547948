/*
 * Builds a page with a fixed title bar above a body that scrolls vertically and is capped in
 * width. The constructor nests background, bar, scroll area and body column in that order, and
 * passes the bar's back request on as the page's own signal, so the owner decides where back
 * leads.
 */
#include "scroll_page.h"

#include "page_bar.h"
#include "skin_background.h"
#include "window_pin_handle.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

ScrollPage::ScrollPage(const QString& title, int maxBodyWidth, const QMargins& padding, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::today, content, this));
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    m_bar = new PageBar(title, content);
    stack->addWidget(m_bar);

    m_scroll = new QScrollArea(content);
    // The scroll area sizes the page to its viewport. With the horizontal bar off, content whose
    // minimum width exceeds the viewport is cut off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget();
    page->setAutoFillBackground(false);
    auto* centred = new QHBoxLayout(page);
    centred->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget(page);
    m_body->setMaximumWidth(maxBodyWidth);
    centred->addWidget(m_body, 1);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(padding);
    m_column->setSpacing(0);
    m_scroll->setWidget(page);
    keepCentredClearOfPinHandle(page, centred, maxBodyWidth);
    stack->addWidget(m_scroll, 1);
    connect(m_bar, &PageBar::backRequested, this, &ScrollPage::backRequested);
}
