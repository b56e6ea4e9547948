/*
 * Edits one note, new or existing, and saves when the user finishes, leaves or switches away from
 * the app. Unsaved work is the difference between the normalised editor text and m_saved. All
 * saving while the page lives goes through _save(), which runs one saveOnce() at a time and closes
 * the page afterwards if _handleExit() asked for it. Deleting and converting end with an undo bar
 * on the window, since the page itself is gone by then. The page can be destroyed during any
 * co_await, so its members are used afterwards only once a QPointer has been checked.
 */
#include "inspiration_note_screen.h"

#include "kit/controls/length_limit.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/page_bar.h"
#include "kit/paint/skin_background.h"
#include "models/inspiration.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kUndoInspirationNoteScreen = QStringLiteral("撤销");

// Counts characters as a reader sees them: a thumbs-up with a skin tone is 1 here but 4 in
// QString::size(). kMaxLength is compared with size(), so the two numbers can differ.
// toNextBoundary() returns -1 at the end, so empty text gives 0.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString routeOf(const std::optional<QString>& id)
{
    return QStringLiteral("inspiration_note:") + id.value_or(QStringLiteral("new"));
}

} // namespace

InspirationNoteScreen::InspirationNoteScreen(AppState& state, std::optional<QString> noteId, QWidget* parent)
    : QWidget(parent), m_state(&state), m_owner(state.dataOwner()), m_noteId(std::move(noteId))
{
    setObjectName(routeOf(m_noteId));
    m_shownTime = clockNow();
    QString text;
    if (m_noteId) {
        // If the id no longer matches a note, the page starts empty, and a later save adds a new
        // note.
        if (const std::optional<Inspiration> note = state.inspirationById(*m_noteId)) {
            text = note->title;
            m_saved = note->title;
            m_shownTime = note->updatedAt;
        }
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::moments, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_bar = new PageBar(QString(), content);
    m_convert = m_bar->addAction(LifeIcon::addTask, QStringLiteral("转为待办"));
    m_delete = m_bar->addAction(LifeIcon::trash, QStringLiteral("删除"));
    m_done = m_bar->addAction(LifeIcon::check, QStringLiteral("完成"));
    column->addWidget(m_bar);

    m_meta = new QLabel(content);
    m_meta->setProperty("textRole", QStringLiteral("secondary"));
    m_meta->setContentsMargins(20, 4, 20, 4);
    column->addWidget(m_meta);

    m_edit = new QPlainTextEdit(content);
    m_edit->setObjectName(QStringLiteral("inspirationEditor"));
    m_edit->setPlaceholderText(QStringLiteral("写下你的灵感…"));
    m_edit->setAccessibleName(QStringLiteral("灵感内容"));
    m_edit->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_edit, 1);
    // Filled before textChanged is connected, so onTextChanged() doesn't run for it. That is why
    // m_previousText is set by hand below and refresh() is called at the end.
    setBoundedText(m_edit, text, kMaxLength);
    m_edit->moveCursor(QTextCursor::End);
    m_previousText = m_edit->toPlainText();
    // A note held from before the limit shows its beginning, which counts as saved until it is edited.
    if (text.size() > kMaxLength)
        m_saved = Inspiration::normalizeTitle(m_previousText);

    connect(m_bar, &PageBar::backRequested, this, &InspirationNoteScreen::_handleExit);
    connect(m_done, &QToolButton::clicked, this, [this] {
        // _save() may emit backRequested() before it returns, and the page may be gone by then.
        QPointer<InspirationNoteScreen> self(this);
        // The editor gives up the focus once the save is under way.
        (void)_save();
        if (self)
            m_edit->clearFocus();
    });
    connect(m_delete, &QToolButton::clicked, this, [this] { (void)_delete(); });
    connect(m_convert, &QToolButton::clicked, this, [this] { (void)_convertToItem(); });
    connect(m_edit, &QPlainTextEdit::textChanged, this, &InspirationNoteScreen::onTextChanged);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState appState) {
        if (appState != Qt::ApplicationActive && isDirty())
            (void)_save();
    });
    connect(&ThemeController::instance(), &ThemeController::changed, this, &InspirationNoteScreen::restyle);
    // Only a new note takes the keyboard at once; an existing one opens for reading.
    m_focusOnShow = !m_noteId;
    restyle();
    refresh();
}

InspirationNoteScreen::~InspirationNoteScreen()
{
    // Taken off the stack by other means than its own back (a link, for one): what was typed is kept, but
    // never in the data of another account (signing out clears the pages after the data moved on).
    if (!m_state || m_closing || m_saving || !isDirty() || m_state->dataOwner() != m_owner)
        return;
    // The editor is still alive here, because Qt deletes child widgets in the base class
    // destructor, which runs after this body.
    const QString text = Inspiration::normalizeTitle(m_edit->toPlainText());
    if (text.isEmpty())
        return;
    // The same choice as in saveOnce(): update the note if it still exists, otherwise add the text
    // as a new one.
    if (m_noteId && m_state->inspirationById(*m_noteId))
        (void)m_state->updateInspiration(*m_noteId, text);
    else
        (void)m_state->addInspiration(text);
}

bool InspirationNoteScreen::isDirty() const
{
    // Both sides are normalised, so an edit that normalizeTitle() would undo doesn't count as a
    // change.
    return Inspiration::normalizeTitle(m_edit->toPlainText()) != m_saved;
}

void InspirationNoteScreen::onTextChanged()
{
    // setPlainText() below emits textChanged at once and would re-enter this method while the text
    // is being replaced.
    if (m_limiting)
        return;
    const QString text = m_edit->toPlainText();
    if (text.size() > kMaxLength) {
        // Like a length-limited field: a full text refuses more, a shorter one keeps what fits.
        m_limiting = true;
        // At the limit, one more character brings back the previous text. Three characters below
        // it, a paste of ten keeps the first kMaxLength units of the result.
        const QString kept = m_previousText.size() >= kMaxLength ? m_previousText : text.left(kMaxLength);
        m_edit->setPlainText(kept);
        // setPlainText() puts the cursor at the start, so it is moved back to where typing can go
        // on.
        m_edit->moveCursor(QTextCursor::End);
        m_limiting = false;
        showLengthLimit(m_edit, kMaxLength);
    }
    m_previousText = m_edit->toPlainText();
    refresh();
}

QCoro::Task<void> InspirationNoteScreen::_save()
{
    // A second call only leaves a request and returns at once, so awaiting it does not wait for
    // the text to be stored. The running loop picks the request up and saves what was typed in the
    // meantime.
    if (m_saving) {
        m_saveAgain = true;
        co_return;
    }
    m_saving = true;
    QPointer<InspirationNoteScreen> self(this);
    bool taken = true;
    do {
        m_saveAgain = false;
        taken = co_await saveOnce();
        // The page may have been destroyed during the save, so not even m_saving may be touched
        // before this check.
        if (!self)
            co_return;
    } while (m_saveAgain && taken);
    m_saving = false;
    refresh();
    // A refused text stays on the page, unsaved, with the state's word on why.
    if (!taken)
        m_exitAfterSave = false;
    // m_closing is set before the signal, so neither the destructor nor another back request
    // starts a further save.
    if (m_exitAfterSave) {
        m_closing = true;
        emit backRequested();
    }
}

QCoro::Task<bool> InspirationNoteScreen::saveOnce()
{
    const QString text = Inspiration::normalizeTitle(m_edit->toPlainText());
    // Nothing to store counts as success, so leaving still closes the page. Emptied text is never
    // written: the stored note keeps its earlier text.
    if (text == m_saved || text.isEmpty() || !m_state || m_state->dataOwner() != m_owner)
        co_return true;
    QPointer<InspirationNoteScreen> self(this);
    QPointer<AppState> state = m_state;
    // Counted as saved while it is on its way: a save asked meanwhile saves only what was typed after it.
    const QString before = m_saved;
    m_saved = text;
    bool taken = false;
    if (m_noteId && state->inspirationById(*m_noteId)) {
        // A local copy, since m_noteId goes away with the page while the update may still be
        // running.
        const QString id = *m_noteId;
        taken = co_await state->updateInspiration(id, text);
    } else {
        // No note yet, or the note went away meanwhile (deleted elsewhere, purged by a sync): the text
        // becomes a new note rather than being dropped.
        const Inspiration note = co_await state->addInspiration(text);
        // An empty id is how addInspiration() reports that the note was not taken.
        taken = !note.id.isEmpty();
        if (self && taken) {
            // From here on the page edits the stored note, so the next save updates it instead of
            // adding a second one.
            m_noteId = note.id;
            setObjectName(routeOf(m_noteId));
        }
    }
    if (!self)
        co_return taken;
    if (!taken) {
        // Goes back only if m_saved is still the value set above; _delete() may have replaced it
        // during the wait, and that value must stand.
        if (m_saved == text)
            m_saved = before;
        co_return false;
    }
    m_shownTime = clockNow();
    refresh();
    co_return true;
}

void InspirationNoteScreen::_handleExit()
{
    if (m_closing)
        return;
    // Only asks for the exit: _save() emits backRequested() once the text is taken. A page with
    // nothing to save takes the same path, while a refused text clears the request and keeps the
    // page open.
    m_exitAfterSave = true;
    if (m_saving)
        return; // the running save closes the page when it is done
    (void)_save();
}

QCoro::Task<void> InspirationNoteScreen::_delete()
{
    if (m_closing || !m_state)
        co_return;
    // Set first, so that a second click, a back request and the destructor's save all stay out of
    // the way.
    m_closing = true;
    // The window is remembered now, because the page can no longer supply it when the undo bar is
    // due.
    QPointer<QWidget> messenger = window();
    QPointer<AppState> state = m_state;
    // Nothing is stored yet, so leaving is enough; with m_closing set, the destructor drops the
    // typed text.
    if (!m_noteId) {
        emit backRequested();
        co_return;
    }
    const QString id = *m_noteId;
    // Unsaved typing goes with the note.
    m_saved = Inspiration::normalizeTitle(m_edit->toPlainText());
    // The page closes before the deletion has finished, so the code below uses local variables and
    // no members.
    emit backRequested();
    const std::optional<Inspiration> removed = co_await state->deleteInspiration(id);
    if (!removed || !messenger || !state)
        co_return;
    InfoBarOptions options;
    options.durationMs = 10000;
    options.actionLabel = kUndoInspirationNoteScreen;
    // The action holds its own copy of the removed note and checks the state again, as it may be
    // pressed up to 10 seconds later.
    options.onAction = [state, note = *removed] {
        if (state)
            (void)state->restoreInspiration(note);
    };
    showInfoBar(messenger, QStringLiteral("已删除灵感"), options);
}

QCoro::Task<void> InspirationNoteScreen::_convertToItem()
{
    // A running save is refused here because _save() would return at once, and the conversion
    // could start before the text is stored.
    if (m_closing || m_saving || !m_state)
        co_return;
    QPointer<InspirationNoteScreen> self(this);
    QPointer<QWidget> messenger = window();
    QPointer<AppState> state = m_state;
    // Saving first puts the latest typing into the conversion and gives a new note the id it
    // needs. If there is still no id, the method stops below.
    co_await _save();
    if (!self || !m_noteId || !state || m_closing)
        co_return;
    const QString id = *m_noteId;
    const std::optional<InspirationConversion> converted = co_await state->convertInspirationToItem(id);
    if (!converted || !state)
        co_return;
    // The user may have left during the conversion; the undo bar is still shown in that case.
    if (self) {
        m_closing = true;
        emit backRequested();
    }
    if (!messenger)
        co_return;
    InfoBarOptions options;
    options.actionLabel = kUndoInspirationNoteScreen;
    // Undoing takes two steps, so both the new item's id and the removed note are kept.
    options.onAction = [state, itemId = converted->item.id, note = converted->removed] {
        if (!state)
            return;
        (void)state->deleteItem(itemId);
        (void)state->restoreInspiration(note);
    };
    showInfoBar(messenger, QStringLiteral("已转为待办，可在「待办」页继续安排"), options);
}

// Derives the title, the buttons and the info line from m_noteId, m_saved, m_shownTime and the
// editor text. Call it after changing any of them, or the bar shows actions that no longer fit.
void InspirationNoteScreen::refresh()
{
    m_bar->setTitle(m_noteId ? QStringLiteral("灵感") : QStringLiteral("新灵感"));
    const QString text = m_edit->toPlainText();
    m_convert->setVisible(!text.trimmed().isEmpty());
    m_delete->setVisible(m_noteId.has_value());
    m_done->setVisible(isDirty());
    m_meta->setText(m_shownTime.toLocal().toQDateTime().toString(QStringLiteral("M月d日 HH:mm")) +
                    QStringLiteral(" · ") + QString::number(graphemeCount(text)) + QStringLiteral(" 字"));
}

void InspirationNoteScreen::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_edit->setFont(theme.text.bodyLarge.font());
    // The transparent background lets the SkinBackground behind the editor show through.
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; padding: 8px 14px; }"));
}

void InspirationNoteScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_focusOnShow) {
        // Cleared on first use, so showing the page again doesn't take the focus a second time.
        m_focusOnShow = false;
        // After the navigator has given the page itself the focus.
        QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->setFocus(); });
    }
}

void InspirationNoteScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape acts like the back button, saving included. It arrives here when the focused child
    // leaves the key unhandled.
    if (event->key() == Qt::Key_Escape) {
        _handleExit();
        return;
    }
    QWidget::keyPressEvent(event);
}
