/*
 * Builds the loading and error bodies as plain widgets owned by the given parent; switching
 * between them and connecting the retry button is left to the caller.
 */
#include "checkin_page_states.h"

#include "widgets/busy_spinner.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QWidget* makeCheckinLoadingView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->addWidget(new BusySpinner(32, view), 0, Qt::AlignCenter);
    return view;
}

// Both out pointers must be valid, since they are written unconditionally. The label and button
// belong to the returned view and die with it. Equal stretches centre the pair, and the bottom
// margin of 80 against none on top lifts it 40 above the middle.
QWidget* makeCheckinErrorView(QWidget* parent, QLabel** message, QPushButton** retry)
{
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(32, 0, 32, 80);
    column->setSpacing(12);
    column->addStretch(1);
    auto* text = new QLabel(view);
    text->setObjectName(QStringLiteral("loadError"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setProperty("textRole", QStringLiteral("secondary"));
    auto* button = new QPushButton(QStringLiteral("重试"), view);
    button->setObjectName(QStringLiteral("retry"));
    button->setProperty("variant", QStringLiteral("tonal"));
    button->setCursor(Qt::PointingHandCursor);
    column->addWidget(text);
    column->addWidget(button, 0, Qt::AlignCenter);
    column->addStretch(1);
    *message = text;
    *retry = button;
    return view;
}
