/*
 * Builds a page as nested widgets: a skin background around a title bar and a frameless scroll
 * area, whose column takes the page's content. A subclass that rebuilds calls beginContent, fills
 * the layout it returns and then calls endContent. The new content widget and the old scroll
 * offset wait in members between the two calls, so each beginContent needs its endContent.
 */
#include "scroll_page.h"

#include "kit/paint/skin_background.h"
#include "page_bar.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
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
    // Once the page is wider than the body's maximum, the layout centres the body in the cell it
    // gets.
    centred->addWidget(m_body, 1);
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(padding);
    m_column->setSpacing(0);
    m_scroll->setWidget(page);
    stack->addWidget(m_scroll, 1);
    connect(m_bar, &PageBar::backRequested, this, &ScrollPage::backRequested);
}

QVBoxLayout* ScrollPage::beginContent(int spacing)
{
    // Read before the old content goes, since a shorter range would clamp the value.
    m_keptScroll = m_scroll->verticalScrollBar()->value();
    // Deletion is deferred, so a rebuild may start from a signal of a widget inside the old
    // content.
    if (m_content)
        m_content->deleteLater();
    m_content = new QWidget(m_body);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

void ScrollPage::endContent()
{
    m_column->addWidget(m_content);
    // The scroll range only grows to the new content once its layout has run.
    QTimer::singleShot(0, this, [this, kept = m_keptScroll] { m_scroll->verticalScrollBar()->setValue(kept); });
}
