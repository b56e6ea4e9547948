/*
 * Shows the trash with a search field, kind chips and a growing list of rows, and carries out
 * restoring, deleting for good, emptying and the auto-clean setting. Data flows one way: reload()
 * copies the entries from the state, rebuild() filters them into m_filtered, and appendRows()
 * makes rows for its first m_shown entries, with more as the reader scrolls. Typing or choosing a
 * chip filters the copy again without asking the state. The actions are coroutines that ask first
 * where needed, then call the state; they never edit the rows, which are remade when the state
 * reports a change.
 */
#include "trash_screen.h"

#include "items/trash_texts.h"
#include "kit/controls/empty_state.h"
#include "kit/icons/trash_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/grow_as_read.h"
#include "kit/pages/page_bar.h"
#include "kit/paint/skin_background.h"
#include "kit/sheets/choice_dialog.h"
#include "kit/sheets/confirm_dialog.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "trash_auto_clean_sheet.h"
#include "trash_row.h"
#include "utils/clock.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The order matters: chips are added in it and chip() finds them by enum value, so it has to match
// the numbering of TrashKind.
constexpr std::array kKinds{TrashKind::item, TrashKind::routine, TrashKind::specialDay, TrashKind::lifeGoal,
                            TrashKind::inspiration};

QDate today()
{
    return clockNow().toLocal().date();
}

// The "自动清理" row: icon, title, the current period and a chevron; a tap asks for another period.
class AutoCleanRow final : public QFrame {
public:
    // The row creates and owns the value label and hands its address out through the pointer, so
    // that the screen can write the current period into it later.
    AutoCleanRow(QLabel** value, std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("autoCleanRow"));
        setAccessibleName(QStringLiteral("自动清理"));
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(56);
        auto* row = new QHBoxLayout(this);
        // The margins leave room for the painted icons: the left one spans 16 to 40 px and the
        // text starts at 52; the chevron begins 32 px from the right edge and the text ends 40 px
        // from it.
        row->setContentsMargins(52, 8, 40, 8);
        auto* title = new QLabel(QStringLiteral("自动清理"), this);
        title->setFont(currentTheme().text.bodyLarge.font());
        row->addWidget(title, 1);
        *value = new QLabel(this);
        (*value)->setProperty("textRole", QStringLiteral("secondary"));
        row->addWidget(*value);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = currentTheme().scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withAlpha(s.onSurface, 0.05));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        TrashIcons::paint(p, TrashIcon::autoDelete, QRectF(16, height() / 2.0 - 12, 24, 24), s.onSurfaceVariant);
        TrashIcons::paint(p, TrashIcon::chevronRight, QRectF(width() - 32, height() / 2.0 - 10, 20, 20), s.outline);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QFrame::mouseReleaseEvent(event);
        // A release outside the row does nothing, so a press can be taken back by sliding off.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

TrashScreen::TrashScreen(AppState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("trash"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::capture, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QStringLiteral("回收站"), content);
    m_empty = new QPushButton(QStringLiteral("清空"), m_bar);
    m_empty->setObjectName(QStringLiteral("emptyTrash"));
    m_empty->setProperty("variant", QStringLiteral("text"));
    m_empty->setCursor(Qt::PointingHandCursor);
    m_bar->addTrailingWidget(m_empty);
    column->addWidget(m_bar);

    m_scroll = new QScrollArea(content);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget();
    list->setAutoFillBackground(false);
    auto* listColumn = new QVBoxLayout(list);
    listColumn->setContentsMargins(8, 4, 8, 24);
    listColumn->setSpacing(4);

    m_autoCleanRow = new AutoCleanRow(&m_autoCleanValue, [this] { (void)_pickAutoClean(); }, list);
    listColumn->addWidget(m_autoCleanRow);
    m_note = new QLabel(QStringLiteral("回收站随账号同步，换设备也在。彻底删除后，云上也一并删除。"), list);
    m_note->setWordWrap(true);
    m_note->setProperty("textRole", QStringLiteral("secondary"));
    m_note->setContentsMargins(16, 0, 16, 8);
    listColumn->addWidget(m_note);

    m_filters = new QWidget(list);
    auto* filterColumn = new QVBoxLayout(m_filters);
    filterColumn->setContentsMargins(8, 4, 8, 4);
    filterColumn->setSpacing(8);
    m_search = new QLineEdit(m_filters);
    m_search->setObjectName(QStringLiteral("trashSearch"));
    m_search->setPlaceholderText(QStringLiteral("搜索回收站"));
    m_search->setAccessibleName(QStringLiteral("搜索回收站"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(TrashIcons::icon(TrashIcon::search, currentTheme().scheme.onSurfaceVariant),
                        QLineEdit::LeadingPosition);
    filterColumn->addWidget(m_search);
    auto* chipScroll = new QScrollArea(m_filters);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidgetResizable(true);
    chipScroll->viewport()->setAutoFillBackground(false);
    auto* chipBox = new QWidget();
    chipBox->setAutoFillBackground(false);
    auto* chipRow = new QHBoxLayout(chipBox);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    auto* group = new QButtonGroup(this);
    // One chip is checked at a time, and clicking the checked one leaves it checked; setKindFilter
    // then sees the same kind and does no work.
    group->setExclusive(true);
    const auto addChip = [&](const QString& label, std::optional<TrashKind> kind) {
        auto* chip = new QPushButton(label, chipBox);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // The chip of the current filter starts checked, "全部" standing for no filter.
        chip->setChecked(kind == m_kind);
        group->addButton(chip);
        chipRow->addWidget(chip);
        m_chips.append(chip);
        connect(chip, &QPushButton::clicked, this, [this, kind] { setKindFilter(kind); });
    };
    addChip(QStringLiteral("全部"), std::nullopt);
    for (const TrashKind kind : kKinds)
        addChip(TrashTexts::kindLabel(kind), kind);
    chipRow->addStretch(1);
    chipScroll->setWidget(chipBox);
    chipBox->setAutoFillBackground(false);
    // Fixes the height to that of the chips, as both scroll bars are off and a scroll area would
    // otherwise claim a height of its own. Chips that do not fit the width can still be scrolled
    // sideways.
    chipScroll->setFixedHeight(chipBox->sizeHint().height() + 2);
    filterColumn->addWidget(chipScroll);
    listColumn->addWidget(m_filters);

    m_rows = new QVBoxLayout();
    m_rows->setSpacing(0);
    listColumn->addLayout(m_rows);
    listColumn->addStretch(1);
    m_scroll->setWidget(list);
    // setWidget turns the background on; the page's skin shows through.
    list->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    connect(m_bar, &PageBar::backRequested, this, &TrashScreen::backRequested);
    connect(m_empty, &QPushButton::clicked, this, [this] {
        // The number for the confirmation is taken from the state at the click, and counts the
        // whole trash whatever filter is on.
        if (m_state)
            (void)_emptyTrash(int(m_state->trashEntries().size()));
    });
    connect(m_search, &QLineEdit::textChanged, this, &TrashScreen::refilter);
    // Rows come in batches as the reader nears the end of the list, and until a tall window is filled.
    growAsRead(m_scroll, Qt::Vertical, 400, [this] {
        // Returning false says that every filtered entry has its row; true says that a batch was
        // added and there may be more. With 45 matches and 45 rows it stops, with 30 rows it adds
        // another batch.
        if (m_shown >= m_filtered.size())
            return false;
        appendRows(kBatch);
        return true;
    });
    connect(&state, &AppState::changed, this, &TrashScreen::reload);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &TrashScreen::restyle);
    // Also does the first fill: restyle() reloads, which reads the entries and makes the first
    // rows. It comes last because rebuild() uses the widgets created above.
    restyle();
}

QString TrashScreen::autoCleanValue() const
{
    return m_autoCleanValue->text();
}

// "全部" sits at index 0 and each kind at its enum value plus one, so a kind with the value 2 is
// found at index 3. An index out of range gives null, which setKindFilter allows for.
QPushButton* TrashScreen::chip(std::optional<TrashKind> kind) const
{
    return m_chips.value(kind ? int(*kind) + 1 : 0);
}

void TrashScreen::setKindFilter(std::optional<TrashKind> kind)
{
    // Needed when the filter is set from code; after a click the chip is checked already.
    // setChecked does not emit clicked, so this cannot call back into itself.
    if (QPushButton* selected = chip(kind))
        selected->setChecked(true);
    if (kind == m_kind)
        return;
    m_kind = kind;
    refilter();
}

void TrashScreen::refilter()
{
    // Another filter starts at the top with one batch.
    m_scroll->verticalScrollBar()->setValue(0);
    rebuild(kBatch);
}

// Reads the rows out of the layout rather than keeping a second list. The spacer and the empty
// state also live there, and the cast skips them.
QList<TrashRow*> TrashScreen::rows() const
{
    QList<TrashRow*> out;
    for (int i = 0; i < m_rows->count(); ++i) {
        if (auto* row = qobject_cast<TrashRow*>(m_rows->itemAt(i)->widget()))
            out.append(row);
    }
    return out;
}

// Finds only entries that already have a row: one further down that has not been scrolled to yet,
// or one filtered out, gives null. Ids are compared without the kind, and the first match wins.
TrashRow* TrashScreen::row(const QString& entryId) const
{
    for (TrashRow* r : rows()) {
        if (r->entry().id == entryId)
            return r;
    }
    return nullptr;
}

// Rebuilds everything on a theme change, because the rows and the empty state take icon colours
// when they are made.
void TrashScreen::restyle()
{
    reload();
}

void TrashScreen::reload()
{
    // Read once per change of the state: a keystroke in the search only filters again.
    m_entries = m_state ? m_state->trashEntries() : QList<TrashEntry>();
    // As many rows as were shown, so the reader keeps their place.
    rebuild(std::max(kBatch, m_shown));
}

// Throws away all rows and makes up to keep new ones from m_entries, or shows an empty state. It
// also refreshes the period label, the "清空" button and the filters, so every change of the state
// or the filter passes through here. keep may exceed the number of matches: with 70 rows shown and
// 69 entries left after a restore, it is 70 and appendRows stops at 69.
void TrashScreen::rebuild(int keep)
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater leaves the widget alive until control is back in the event loop, so it
            // is hidden now to keep old rows from showing beside the new ones. Deleting at once
            // could destroy a row whose own signal is still being handled.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands the layout item over to the caller; it is separate from the widget and has
        // to be deleted too.
        delete item;
    }
    // The old empty state was among the widgets just discarded, so the pointer must not outlive
    // this call.
    m_emptyState = nullptr;
    m_shown = 0;
    if (!m_state) {
        // With nothing filtered and m_shown at 0, the scroll callback finds no further rows to
        // add.
        m_filtered.clear();
        return;
    }
    const QList<TrashEntry>& entries = m_entries;
    m_autoCleanValue->setText(TrashTexts::autoCleanLabel(m_state->trashAutoCleanDays()));
    m_empty->setEnabled(!entries.isEmpty());
    // The filters go by the whole trash, not by the matches: they stay visible when a search finds
    // nothing, so the reader can still change it.
    m_filters->setVisible(!entries.isEmpty());
    m_filtered = TrashTexts::filter(entries, m_kind, m_search->text());
    if (!m_filtered.isEmpty()) {
        appendRows(keep);
        return;
    }
    EmptyStateContent empty;
    // An empty trash explains what will land here; a filter without matches gets a shorter notice,
    // since there are entries and just none that fit.
    if (entries.isEmpty()) {
        empty.icon = TrashIcons::icon(TrashIcon::deleteOutline, Qt::black);
        empty.title = QStringLiteral("回收站是空的");
        empty.subtitle = QStringLiteral("删掉的事项、例行、日子、愿望和灵感会先放在这里");
    } else {
        empty.icon = TrashIcons::icon(TrashIcon::filterOff, Qt::black);
        empty.title = QStringLiteral("没有符合的记录");
        empty.compact = true;
    }
    m_rows->addSpacing(48);
    m_emptyState = new EmptyState(empty);
    m_rows->addWidget(m_emptyState);
}

// Adds the next rows after those already made, leaving these untouched. m_shown is both the number
// of rows and the index of the next entry, so it must be reset whenever m_filtered or the layout
// is replaced.
void TrashScreen::appendRows(int count)
{
    if (!m_state)
        return;
    // Day and period are read once, so all subtitles of a batch are worked out against the same
    // date and setting.
    const QDate day = today();
    const std::optional<int> period = m_state->trashAutoCleanDays();
    // Stops at the end of the list: with 45 matches, 40 shown and a count of 20, end is 45 and
    // five rows are made.
    const int end = std::min<int>(int(m_filtered.size()), m_shown + count);
    for (int i = m_shown; i < end; ++i) {
        const TrashEntry& entry = m_filtered.at(i);
        auto* row = new TrashRow(entry, TrashTexts::subtitle(entry, day, period), m_scroll->widget());
        // The lambda copies the entry, as m_filtered may be replaced while the row still exists.
        connect(row, &TrashRow::restoreRequested, this, [this, entry] { (void)_restore(entry); });
        connect(row, &TrashRow::purgeRequested, this, [this, entry] { (void)_purgeOne(entry); });
        m_rows->addWidget(row);
        // A widget created under a parent that is already visible is not shown by that alone; this
        // makes it appear at once.
        row->show();
    }
    m_shown = end;
}

// Puts an entry back and asks first only if it is an item whose parent is in the trash as well.
// The entry is passed by value because its row may be gone by the time an answer comes.
QCoro::Task<void> TrashScreen::_restore(TrashEntry entry)
{
    // All three can disappear during a wait. After the dialog, screen and state are both required;
    // after the restore, the window alone is needed for the message.
    QPointer<TrashScreen> self(this);
    QPointer<AppState> state = m_state;
    QPointer<QWidget> messenger(window());
    if (!state)
        co_return;
    bool withAncestors = false;
    if (entry.kind == TrashKind::item && entry.parentDeleted) {
        const QString message = QStringLiteral("「") + entry.title + QStringLiteral("」的上级「") +
                                entry.parentTitle.value_or(QString()) + QStringLiteral("」也在回收站。");
        const QList<DialogChoice> choices{
            {QStringLiteral("只恢复这一条"), QStringLiteral("alone")},
            {QStringLiteral("一起恢复上级"), QStringLiteral("withAncestors"), QStringLiteral("filled")}};
        const QString title = QStringLiteral("上级也在回收站");
        const std::optional<QString> answer = co_await showChoiceDialog(this, title, message, choices);
        // Closing the dialog without a choice restores nothing.
        if (!answer || !self || !state)
            co_return;
        withAncestors = *answer == QStringLiteral("withAncestors");
    }
    const TrashRestoreResult result = co_await state->restoreFromTrash(entry, withAncestors);
    if (!messenger)
        co_return;
    // Any result other than restored is reported as the entry being gone from the trash, for
    // example when it was removed while the dialog was open.
    if (result == TrashRestoreResult::restored)
        showSuccessBar(messenger, QStringLiteral("已恢复「") + entry.title + QStringLiteral("」"));
    else
        showWarningBar(messenger, QStringLiteral("这条已不在回收站了"));
}

QCoro::Task<void> TrashScreen::_purgeOne(TrashEntry entry)
{
    QPointer<TrashScreen> self(this);
    QPointer<AppState> state = m_state;
    QPointer<QWidget> messenger(window());
    // ids includes the entry itself, so the children are one fewer: three ids mean two children,
    // and a single id leaves them out of the message.
    const qsizetype children = entry.ids.size() - 1;
    QString what = QStringLiteral("「") + entry.title + QStringLiteral("」");
    if (children > 0)
        what += QStringLiteral("和它的 ") + QString::number(children) + QStringLiteral(" 个子事项");
    const QString message = what + QStringLiteral("会被彻底删除，不能恢复。");
    const QString label = QStringLiteral("彻底删除");
    const bool confirmed = co_await showDangerConfirmDialog(this, message, label, label);
    // Even after a yes, the deletion goes ahead only if the screen that asked is still there.
    if (!confirmed || !self || !state)
        co_return;
    const QList<TrashEntry> purged{entry};
    co_await state->purgeFromTrash(purged);
    if (messenger)
        showSuccessBar(messenger, QStringLiteral("已彻底删除"));
}

// count is used for the wording alone. What gets deleted is decided by the state when the
// confirmation comes back, so entries that arrived meanwhile are included.
QCoro::Task<void> TrashScreen::_emptyTrash(int count)
{
    QPointer<TrashScreen> self(this);
    QPointer<AppState> state = m_state;
    QPointer<QWidget> messenger(window());
    const QString message =
        QStringLiteral("回收站里的 ") + QString::number(count) + QStringLiteral(" 条会被彻底删除，不能恢复。");
    const QString title = QStringLiteral("清空回收站");
    const QString label = QStringLiteral("清空");
    const bool confirmed = co_await showDangerConfirmDialog(this, message, title, label);
    if (!confirmed || !self || !state)
        co_return;
    co_await state->emptyTrash();
    if (messenger)
        showSuccessBar(messenger, QStringLiteral("回收站已清空"));
}

// Asks for a period, warns if it would delete something straight away, then stores it. The label
// on the page is not set here; rebuild() reads it from the state.
QCoro::Task<void> TrashScreen::_pickAutoClean()
{
    QPointer<TrashScreen> self(this);
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    const std::optional<int> current = state->trashAutoCleanDays();
    const std::optional<int> picked = co_await pickTrashAutoClean(this, current);
    if (!picked || !self || !state)
        co_return;
    // An empty picked meant dismissal and has returned above; from here on an empty choice means
    // "never", which the sheet reports as 0. Picking 0 with no period set thus equals current and
    // ends on the next check.
    const std::optional<int> choice = *picked == 0 ? std::nullopt : picked;
    if (choice == current)
        co_return;
    // Turning auto-clean off deletes nothing, so only a real period needs the count. Going from 90
    // to 30 days, for instance, counts the entries that the 30-day limit would catch.
    if (choice) {
        // Reads the entries from the state again rather than m_entries, so the number reflects the
        // time after the sheet was closed.
        const int count = TrashTexts::countOlderThan(state->trashEntries(), clockNow(), *choice);
        if (count > 0) {
            const QString message = QStringLiteral("回收站里有 ") + QString::number(count) +
                                    QStringLiteral(" 条删除超过 ") + TrashTexts::autoCleanLabel(choice) +
                                    QStringLiteral("，设好后会马上彻底删除，不能恢复。");
            const QString title = QStringLiteral("开启自动清理");
            const QString label = QStringLiteral("确定");
            const bool confirmed = co_await showDangerConfirmDialog(this, message, title, label);
            // Declining leaves the former setting as it was, since nothing has been stored yet.
            if (!confirmed || !self || !state)
                co_return;
        }
    }
    co_await state->setTrashAutoCleanDays(choice);
}
