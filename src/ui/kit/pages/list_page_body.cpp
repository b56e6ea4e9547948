/*
 * Builds the widgets of a list page and returns plain pointers to them; everything ends up owned
 * through the body, and so by the given parent if there is one.
 */
#include "list_page_body.h"

#include <QFrame>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

ListPageBody makeListPageBody(QWidget* parent, int columnSpacing, int rowSpacing)
{
    ListPageBody page;
    page.body = new QWidget(parent);
    page.stack = new QStackedLayout(page.body);
    page.emptyHost = new QWidget(page.body);
    page.emptyColumn = new QVBoxLayout(page.emptyHost);
    page.emptyColumn->setContentsMargins(24, 0, 24, 80);
    // A stacked layout shows the first widget added, so the empty state is up until the caller
    // switches the stack.
    page.stack->addWidget(page.emptyHost);

    page.scroll = new QScrollArea(page.body);
    page.scroll->setWidgetResizable(true);
    page.scroll->setFrameShape(QFrame::NoFrame);
    page.scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    page.scroll->viewport()->setAutoFillBackground(false);
    page.list = new QWidget();
    page.list->setAutoFillBackground(false);
    auto* listColumn = new QVBoxLayout(page.list);
    // Room at the foot for the floating add button, so the last row can scroll out from under it.
    listColumn->setContentsMargins(16, 4, 16, 96);
    listColumn->setSpacing(columnSpacing);
    // Rows have their own layout, so those appended later stay above the stretch, which keeps a
    // short list at the top.
    page.rows = new QVBoxLayout();
    page.rows->setSpacing(rowSpacing);
    listColumn->addLayout(page.rows);
    listColumn->addStretch(1);
    page.scroll->setWidget(page.list);
    page.stack->addWidget(page.scroll);
    return page;
}
