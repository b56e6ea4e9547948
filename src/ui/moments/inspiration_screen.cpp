/*
 * Shows the notes as a scrolling list of cards grouped by local day, or an empty state when there
 * are none. The central state owns the notes, and its change signal makes the page throw its rows
 * away and lay them out again. Rows come in batches: a rebuild resets the count of rows shown and
 * lays out the first stretch, and scrolling appends the rest from that count. Deleting and
 * converting run as coroutines that may outlive the page, so they carry guarded copies of what
 * they need and offer an undo on the window.
 */
#include "inspiration_screen.h"

#include "app/app_navigator.h"
#include "inspiration_note_card.h"
#include "inspiration_note_screen.h"
#include "inspiration_search_page.h"
#include "kit/controls/empty_state.h"
#include "kit/icons/life_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/grow_as_read.h"
#include "kit/pages/list_page_body.h"
#include "kit/pages/page_bar.h"
#include "kit/pages/undo_snackbar.h"
#include "kit/paint/skin_background.h"
#include "life/inspiration_texts.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Starts at the widget itself and climbs its parents, so a page inside a nested navigator finds
// the nearest one. The global key is the fallback for a page outside any navigator; callers still
// test the result for null.
AppNavigator* navigatorOfInspirationScreen(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<AppNavigator*>(w))
            return navigator;
    }
    return appNavigatorKey().navigator();
}

} // namespace

InspirationScreen::InspirationScreen(AppState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("inspiration"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::moments, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("灵感备忘录"), content);
    m_search = m_bar->addAction(LifeIcon::search, QStringLiteral("搜索灵感"));
    column->addWidget(m_bar);

    const ListPageBody page = makeListPageBody(content, 8, 8);
    m_stack = page.stack;
    m_emptyHost = page.emptyHost;
    m_scroll = page.scroll;
    m_list = page.list;
    m_rows = page.rows;
    column->addWidget(page.body, 1);

    // The button is a child of the page and in no layout, so it floats over the list; placeFab()
    // has to set its geometry by hand.
    m_fab = new QPushButton(QStringLiteral("新建灵感"), this);
    m_fab->setObjectName(QStringLiteral("newInspiration"));
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setIconSize(QSize(18, 18));

    connect(m_bar, &PageBar::backRequested, this, &InspirationScreen::backRequested);
    connect(m_search, &QToolButton::clicked, this, &InspirationScreen::_openSearch);
    connect(m_fab, &QPushButton::clicked, this, &InspirationScreen::_newNote);
    // Asked for more rows as the list is read; false means nothing is left to add. With 150 notes
    // the first layout shows 60, the next two calls bring 120 and 150, and the one after returns
    // false.
    growAsRead(m_scroll, Qt::Vertical, 400, [this] {
        if (m_shown >= m_total)
            return false;
        appendRows(kBatch);
        return true;
    });
    connect(&state, &AppState::changed, this, &InspirationScreen::rebuild);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &InspirationScreen::restyle);
    // Both calls need the widgets built above. The rebuild fills the page at once instead of
    // waiting for the first state change.
    restyle();
    rebuild();
}

// Relies on rows being created in display order, since findChildren returns direct children in the
// order they were added.
QList<InspirationNoteCard*> InspirationScreen::cards() const
{
    QList<InspirationNoteCard*> out;
    // Cards of an earlier build wait hidden for their deletion.
    for (InspirationNoteCard* card : m_list->findChildren<InspirationNoteCard*>(Qt::FindDirectChildrenOnly)) {
        if (!card->isHidden())
            out.append(card);
    }
    return out;
}

// The search stops at direct children of the list, so a label inside a card is not mistaken for a
// day header.
QStringList InspirationScreen::dayHeaders() const
{
    QStringList out;
    for (QLabel* label : m_list->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (!label->isHidden())
            out.append(label->text());
    }
    return out;
}

void InspirationScreen::rebuild()
{
    if (!m_state)
        return;
    // Read before the count is reset below: a reader who has scrolled to 120 notes gets 120 back
    // after a change, so the list does not shrink under the scroll position. After an empty list
    // it falls back to one batch.
    const int keep = std::max(kBatch, m_shown);
    // takeAt() hands over the layout item but not its widget, so both are disposed of here. Hiding
    // takes the old row off the page at once, while deleteLater() keeps a card alive if one of its
    // own signals is still being handled.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_shown = 0;
    m_total = m_state->inspirationCount();
    m_search->setVisible(m_total > 0);
    if (m_total == 0) {
        // Built once and kept through further rebuilds while the count stays at zero.
        if (!m_empty) {
            EmptyStateContent empty;
            empty.brandProgress = 0.5;
            empty.title = QStringLiteral("灵感来得快，走得也快");
            empty.subtitle = QStringLiteral("想到就写下来，值得做的再转成待办");
            empty.actionLabel = QStringLiteral("写一条");
            empty.onAction = [this] { _newNote(); };
            m_empty = new EmptyState(empty, m_emptyHost);
            m_emptyHost->layout()->addWidget(m_empty);
        }
        m_stack->setCurrentWidget(m_emptyHost);
        return;
    }
    if (m_empty) {
        m_empty->hide();
        m_empty->deleteLater();
        // Must be cleared: emptyState() promises null while there are notes, and the next empty
        // list builds a new widget only when this is null.
        m_empty = nullptr;
    }
    m_stack->setCurrentWidget(m_scroll);
    appendRows(keep);
}

// Lays out up to count further notes, continuing at index m_shown. That index fits the freshly
// read list only because rebuild() sets it back to zero whenever the state reports a change.
void InspirationScreen::appendRows(int count)
{
    if (!m_state)
        return;
    const QList<Inspiration> notes = m_state->inspirations();
    m_total = int(notes.size());
    const QDate today = clockNow().toLocal().date();
    // Capped at the list's end: with 70 notes, 60 shown and a batch of 60, this is 70 and ten rows
    // are added.
    const int end = std::min<int>(m_total, m_shown + count);
    for (int i = m_shown; i < end; ++i) {
        const Inspiration& note = notes.at(i);
        const QDate day = note.createdAt.toLocal().date();
        // Compares with the previous note in the data, not the last row laid out, so a batch
        // starting in the middle of a day does not repeat its header. Days are local: in UTC+8 a
        // note from 23:50 UTC belongs to the next day. The test for index 0 comes first and keeps
        // at(-1) from being read.
        if (i == 0 || notes.at(i - 1).createdAt.toLocal().date() != day) {
            auto* header = new QLabel(InspirationTexts::dayHeader(day, today), m_list);
            header->setProperty("textRole", QStringLiteral("labelLarge"));
            header->setContentsMargins(4, i == 0 ? 4 : 10, 4, 0);
            m_rows->addWidget(header);
            header->show();
        }
        auto* card = new InspirationNoteCard(note, m_list);
        connect(card, &InspirationNoteCard::openRequested, this, &InspirationScreen::_openNote);
        connect(card, &InspirationNoteCard::deleteRequested, this, [this](const QString& id) { (void)_delete(id); });
        connect(card, &InspirationNoteCard::convertRequested, this,
                [this](const QString& id) { (void)_convertToItem(id); });
        m_rows->addWidget(card);
        // A new child counts as hidden until it is shown; the explicit call lets cards() find it
        // right away, even before the page itself is visible.
        card->show();
    }
    m_shown = end;
}

void InspirationScreen::_newNote()
{
    if (AppNavigator* navigator = navigatorOfInspirationScreen(this); navigator && m_state)
        navigator->push(new InspirationNoteScreen(*m_state, std::nullopt));
}

void InspirationScreen::_openNote(const QString& id)
{
    if (AppNavigator* navigator = navigatorOfInspirationScreen(this); navigator && m_state)
        navigator->push(new InspirationNoteScreen(*m_state, id));
}

void InspirationScreen::_openSearch()
{
    AppNavigator* navigator = navigatorOfInspirationScreen(this);
    if (!navigator || !m_state)
        return;
    auto* search = new InspirationSearchPage(*m_state);
    QPointer<InspirationScreen> self(this);
    // The slot works from guarded pointers because pop() takes the search page away and this page
    // may go as well. Popping before opening puts the note directly above the list, so going back
    // from it does not return to the search.
    connect(search, &InspirationSearchPage::picked, this, [self, navigator = QPointer<AppNavigator>(navigator)](
                                                              const QString& id) {
        if (!navigator)
            return;
        navigator->pop();
        if (self)
            self->_openNote(id);
    });
    navigator->push(search);
}

// The id is taken by value: the caller's reference comes from a card that may be gone once the
// coroutine resumes.
QCoro::Task<void> InspirationScreen::_delete(QString id)
{
    // Copied to locals before the wait, because the page may be closed meanwhile; nothing after
    // co_await touches a member. The snack bar hangs on the window, which can outlast this page.
    QPointer<AppState> state = m_state;
    QPointer<QWidget> messenger = window();
    if (!state)
        co_return;
    // An empty result means no note was removed, so no undo is offered. Otherwise the removed note
    // travels inside the undo action and is restored from there.
    const std::optional<Inspiration> removed = co_await state->deleteInspiration(id);
    if (!removed || !messenger)
        co_return;
    showDeleteUndoSnackBar(messenger, QStringLiteral("已删除灵感"), [state, note = *removed] {
        if (state)
            (void)state->restoreInspiration(note);
    });
}

// Follows the same pattern as _delete(): guarded locals before the wait and no member access after
// it.
QCoro::Task<void> InspirationScreen::_convertToItem(QString id)
{
    QPointer<AppState> state = m_state;
    QPointer<QWidget> messenger = window();
    if (!state)
        co_return;
    const std::optional<InspirationConversion> converted = co_await state->convertInspirationToItem(id);
    if (!converted || !messenger)
        co_return;
    InfoBarOptions options;
    options.actionLabel = QStringLiteral("撤销");
    // Undo has two halves: the new item is deleted and the removed note put back. Dropping either
    // would leave the user with both entries or with neither.
    options.onAction = [state, itemId = converted->item.id, note = converted->removed] {
        if (!state)
            return;
        (void)state->deleteItem(itemId);
        (void)state->restoreInspiration(note);
    };
    showInfoBar(messenger, QStringLiteral("已转为待办，可在「待办」页继续安排"), options);
}

void InspirationScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeFab();
}

// Pins the button 20 px from the right edge and 24 px from the bottom: on an 800 by 600 page a 120
// by 48 button lands at 660, 528. It is raised because the page's content fills the same area.
void InspirationScreen::placeFab()
{
    const QSize size = m_fab->sizeHint();
    m_fab->setGeometry(width() - size.width() - 20, height() - size.height() - 24, size.width(), size.height());
    m_fab->raise();
}

void InspirationScreen::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_fab->setIcon(LifeIcons::icon(LifeIcon::edit, theme.scheme.onPrimaryContainer));
    m_fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: %3px; padding: 14px 20px; }")
                             .arg(theme.scheme.primaryContainer.name(), theme.scheme.onPrimaryContainer.name())
                             .arg(theme.controls.fabStadium ? 24 : int(theme.controls.fabRadius)));
    // Icon, padding and text style feed the size hint, so the position is worked out again after
    // restyling.
    placeFab();
}
