/*
 * Builds the interchangeable bodies of a check-in page and switches between them through one
 * stacked layout. The loading and error views come from free functions, so a screen with its own
 * stack can use them too. Each show method first drops the current list and then selects its body,
 * so an old list never lingers behind another view. Nothing here starts a load: a click on the
 * retry button leaves as a signal.
 */
#include "checkin_page_states.h"

#include "kit/controls/busy_spinner.h"
#include "kit/controls/empty_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

QWidget* makeCheckinLoadingView(QWidget* parent)
{
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    column->addWidget(new BusySpinner(32, view), 0, Qt::AlignCenter);
    return view;
}

QWidget* makeCheckinErrorView(QWidget* parent, QLabel** message, QPushButton** retry)
{
    auto* view = new QWidget(parent);
    auto* column = new QVBoxLayout(view);
    // The top margin is 0 and the bottom 80, so the equal stretches centre the group 40 px above
    // the true middle: in a view 600 high its centre lies at 260.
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

CheckinPageStates::CheckinPageStates(std::function<EmptyStateContent()> emptyContent, QWidget* parent)
    : QWidget(parent), m_emptyContent(std::move(emptyContent))
{
    m_stack = new QStackedLayout(this);

    // The first widget added becomes the stack's current one, so a new page shows the spinner
    // until a show method is called.
    m_loadingView = makeCheckinLoadingView(this);
    m_stack->addWidget(m_loadingView);
    m_errorView = makeCheckinErrorView(this, &m_errorText, &m_retry);
    m_stack->addWidget(m_errorView);
    connect(m_retry, &QPushButton::clicked, this, &CheckinPageStates::retryRequested);

    m_emptyHost = new QWidget(this);
    auto* empty = new QVBoxLayout(m_emptyHost);
    empty->setContentsMargins(24, 0, 24, 80);
    m_stack->addWidget(m_emptyHost);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_stack->addWidget(m_scroll);
}

CheckinPageStates::~CheckinPageStates() = default;

void CheckinPageStates::showLoading()
{
    clearList();
    m_stack->setCurrentWidget(m_loadingView);
}

void CheckinPageStates::showError(const QString& message)
{
    clearList();
    m_errorText->setText(message);
    m_stack->setCurrentWidget(m_errorView);
}

void CheckinPageStates::showEmpty()
{
    clearList();
    // The content is asked for again after showList has dropped the old empty state; repeated
    // calls in between keep the widget.
    if (!m_empty) {
        m_empty = new EmptyState(m_emptyContent(), m_emptyHost);
        m_emptyHost->layout()->addWidget(m_empty);
    }
    m_stack->setCurrentWidget(m_emptyHost);
}

void CheckinPageStates::showList(QWidget* page)
{
    clearList();
    if (m_empty) {
        m_empty->deleteLater();
        m_empty = nullptr;
    }
    m_scroll->setWidget(page);
    m_stack->setCurrentWidget(m_scroll);
}

void CheckinPageStates::clearList()
{
    // takeWidget hands ownership to the caller and gives null when there is no page, so a repeated
    // call does nothing. Deletion waits for the event loop, because a widget of the old page may
    // have triggered the change.
    if (QWidget* old = m_scroll->takeWidget())
        old->deleteLater();
}

QString CheckinPageStates::view() const
{
    QWidget* current = m_stack->currentWidget();
    if (current == m_loadingView)
        return QStringLiteral("loading");
    if (current == m_errorView)
        return QStringLiteral("error");
    return current == m_emptyHost ? QStringLiteral("empty") : QStringLiteral("list");
}

// The page has no parent until showList gives it to the scroll area; before that the caller owns
// it.
QWidget* CheckinPageStates::newCentredPage(QWidget** list)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(16, 8, 16, 32);
    *list = new QWidget(page);
    (*list)->setMaximumWidth(kMaxListWidth);
    centre->addWidget(*list, 1);
    return page;
}
