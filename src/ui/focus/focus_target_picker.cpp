/*
 * Lets the user pick what a focus session is spent on, from a list of items and check-in goals in
 * a sheet. The choices and the rows are built separately from the same arguments, and a tapped row
 * reports nothing but its index, so both builders must add entries under the same conditions and
 * in the same order. The coroutine at the end computes the choices, opens the sheet, receives the
 * index as the sheet's result and turns it back into a choice.
 */
#include "focus_target_picker.h"

#include "items/quadrant_tag.h"
#include "kit/controls/goal_badge.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/sheet_list_row.h"
#include "models/record_limits.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* caption(const QString& text, const char* role, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QString::fromLatin1(role));
    label->setWordWrap(true);
    return label;
}

QLabel* sectionHeading(const QString& text, QWidget* parent)
{
    QLabel* label = caption(text, "secondary", parent);
    QFont bold = label->font();
    bold.setPixelSize(12);
    bold.setBold(true);
    label->setFont(bold);
    label->setContentsMargins(12, 10, 12, 2);
    return label;
}

QWidget* iconBox(const QIcon& icon, int size = 22)
{
    return new IconBox(icon, size);
}

// Has no parent of its own; it is handed straight to the row it marks as current.
QWidget* checkMark()
{
    auto* mark = new IconBox(FocusIcons::icon(FocusIcon::check, currentTheme().scheme.primary), 20);
    mark->setObjectName(QStringLiteral("checkMark"));
    return mark;
}

// Compares the kind as well as the id, so an item and a goal that share an id are never both
// ticked. The title is ignored, so a renamed target still counts as current.
bool isCurrent(const std::optional<FocusTarget>& current, FocusTargetKind kind, const QString& id)
{
    return current && current->kind == kind && current->id == id;
}

} // namespace

// Looks only in the list that matches the target's kind. An empty list makes none_of true, so the
// target then counts as unlisted.
bool FocusTargetPicker::currentIsUnlisted(const FocusTarget& current, const QList<CheckinGoal>& goals,
                                          const QList<Item>& items)
{
    if (current.kind == FocusTargetKind::item)
        return std::none_of(items.begin(), items.end(), [&](const Item& item) { return item.id == current.id; });
    return std::none_of(goals.begin(), goals.end(), [&](const CheckinGoal& goal) { return goal.id == current.id; });
}

// Must stay in step with the constructor's addRow calls. With a listed current target, two items
// and one goal, index 0 is no target, 1 and 2 are the items and 3 is the goal. If the current
// target is unlisted it takes index 1 and the rest move down by one. Without a current target the
// items start at 0.
QList<FocusTargetChoice> FocusTargetPicker::choices(const std::optional<FocusTarget>& current,
                                                    const QList<CheckinGoal>& goals, const QList<Item>& items)
{
    QList<FocusTargetChoice> out;
    if (current) {
        // The empty choice clears the target. It differs from the nullopt that
        // showFocusTargetPicker gives on dismissal.
        out.append(FocusTargetChoice{});
        if (currentIsUnlisted(*current, goals, items))
            out.append(FocusTargetChoice{current});
    }
    // The stored title goes through copiedTitle, while the row shows the item's own title, so the
    // two texts may differ.
    for (const Item& item : items)
        out.append(
            FocusTargetChoice{FocusTarget(FocusTargetKind::item, item.id, RecordLimits::copiedTitle(item.title))});
    for (const CheckinGoal& goal : goals) {
        out.append(
            FocusTargetChoice{FocusTarget(FocusTargetKind::checkin, goal.id, RecordLimits::copiedTitle(goal.title))});
    }
    return out;
}

// The schedule is tested first, so a goal that is not due today says so even if it has been
// checked.
QString FocusTargetPicker::goalSubtitle(const CheckinGoal& goal)
{
    if (!goal.scheduledToday)
        return QStringLiteral("今天不用打卡");
    return goal.checkedToday ? QStringLiteral("今天已打卡") : QStringLiteral("今天还没打卡");
}

FocusTargetPicker::FocusTargetPicker(const std::optional<FocusTarget>& current, const QList<CheckinGoal>& goals,
                                     const QList<Item>& items, const FocusTargetPickerTexts& texts,
                                     std::function<void(int)> onChosen, QWidget* parent)
    : QWidget(parent), m_onChosen(std::move(onChosen))
{
    setObjectName(QStringLiteral("focusTargetPicker"));
    const ColorScheme& scheme = currentTheme().scheme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 20, 12, 16);
    column->setSpacing(2);
    QLabel* title = caption(texts.title, "titleMedium", this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setContentsMargins(12, 0, 12, 0);
    column->addWidget(title);
    QLabel* subtitle = caption(texts.subtitle, "secondary", this);
    subtitle->setContentsMargins(12, 0, 12, 8);
    column->addWidget(subtitle);

    // The same test as in choices(), so the extra row appears exactly when the extra choice does.
    const bool unlisted = current && currentIsUnlisted(*current, goals, items);
    if (current) {
        addRow(new SheetListRow(iconBox(ItemIcons::icon(ItemIcon::close, scheme.onSurfaceVariant)),
                                QStringLiteral("不指定目标")));
        if (unlisted) {
            // An unlisted target has no record here to take a quadrant tag or goal badge from, so
            // its kind picks a plain icon.
            const QIcon icon = current->kind == FocusTargetKind::checkin
                                   ? ItemIcons::icon(ItemIcon::flag, scheme.primary)
                                   : FocusIcons::icon(FocusIcon::task, scheme.primary);
            const QString shownTitle = current->title.isEmpty() ? QStringLiteral("（无标题）") : current->title;
            addRow(new SheetListRow(iconBox(icon), shownTitle, QStringLiteral("当前对象"), checkMark()));
        }
    }
    // The heading is needed only when something other than the items has to be told apart from
    // them: goals below or the unlisted target above. It appears even with no items, and then the
    // hint follows it.
    if (!goals.isEmpty() || unlisted) {
        m_captions.append(sectionHeading(texts.itemsHeader, this));
        column->addWidget(m_captions.last());
    }
    for (const Item& item : items) {
        const QString done = item.status == ItemStatus::done ? QStringLiteral("已完成") : QString();
        addRow(new SheetListRow(new QuadrantTag(item.quadrant), item.title, done,
                                isCurrent(current, FocusTargetKind::item, item.id) ? checkMark() : nullptr));
    }
    // The hint is a label and not a row, so it takes no index and the goals' numbering is
    // unaffected.
    if (items.isEmpty()) {
        QLabel* hint = caption(texts.emptyItemsHint, "secondary", this);
        hint->setContentsMargins(12, 8, 12, 8);
        m_captions.append(hint);
        column->addWidget(hint);
    }
    if (!goals.isEmpty()) {
        m_captions.append(sectionHeading(QStringLiteral("打卡习惯"), this));
        column->addWidget(m_captions.last());
        for (const CheckinGoal& goal : goals)
            addRow(new SheetListRow(new GoalBadge(goal), goal.title, goalSubtitle(goal),
                                    isCurrent(current, FocusTargetKind::checkin, goal.id) ? checkMark() : nullptr));
    }
    // Takes up spare height so the rows stay packed at the top. Rows are appended to the layout's
    // end, so this has to come after the last addRow.
    column->addStretch(1);
}

// Numbers rows by the order of the calls, which is what ties a row to its entry in choices().
void FocusTargetPicker::addRow(SheetListRow* row)
{
    row->setParent(this);
    // Read before the append, so the first row gets 0. The click handler captures this number by
    // value, so rows must not be inserted or removed later.
    const int index = int(m_rows.size());
    m_rows.append(row);
    layout()->addWidget(row);
    connect(row, &QAbstractButton::clicked, this, [this, index] {
        if (m_onChosen)
            m_onChosen(index);
    });
}

QStringList FocusTargetPicker::captions() const
{
    QStringList out;
    // The cast holds because m_captions receives only QLabels. The picker's title and subtitle are
    // not added to it.
    for (QWidget* widget : m_captions)
        out << static_cast<QLabel*>(widget)->text();
    return out;
}

// Takes its data by value so that the copies live in the coroutine frame while the sheet is open.
QCoro::Task<std::optional<FocusTargetChoice>> showFocusTargetPicker(QWidget* context,
                                                                    std::optional<FocusTarget> current,
                                                                    QList<CheckinGoal> goals, QList<Item> items,
                                                                    FocusTargetPickerTexts texts)
{
    if (!context)
        co_return std::nullopt;
    // Fixed before the sheet opens, from the same copies the rows are built from, so the index
    // still fits when the sheet closes.
    const QList<FocusTargetChoice> offered = FocusTargetPicker::choices(current, goals, items);
    const AppSheet::Builder build = [&](AppSheet& sheet) -> QWidget* {
        // The click handler can't keep the sheet alive; the QPointer turns null if the sheet is
        // destroyed first, and the tap is then dropped.
        QPointer<AppSheet> guard(&sheet);
        return new FocusTargetPicker(current, goals, items, texts, [guard](int index) {
            if (guard)
                guard->closeWith(index);
        });
    };
    const std::optional<QVariant> picked = co_await showAppEditorSheet(context, build);
    if (!picked)
        co_return std::nullopt;
    const int index = picked->toInt();
    // An index outside the list is treated like a dismissal, since at() requires a valid one.
    if (index < 0 || index >= offered.size())
        co_return std::nullopt;
    co_return offered.at(index);
}
