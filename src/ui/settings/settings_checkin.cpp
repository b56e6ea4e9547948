/*
 * Builds the check-in rows of the settings page and the sheets they open. Switch rows write
 * straight to AppState, and refresh copies its values back into the controls whenever it reports a
 * change. Choice rows await an OptionSheet and store the returned index as an enum value, which
 * ties the order of the option lists to the enums. The day-start row works the same way on
 * CheckinState, with a sheet of chips, and reports the outcome in a bar. Since a page, sheet or
 * state object may be gone when a wait ends, the coroutines hold guarded pointers.
 */
#include "settings_checkin.h"

#include "kit/controls/app_switch.h"
#include "kit/controls/flow_layout.h"
#include "kit/icons/focus_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/sheet_list_row.h"
#include "models/checkin.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel* sheetTitleSettingsCheckin(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPixelSize(16);
    f.setBold(true);
    label->setFont(f);
    return label;
}

// 12.5 px in the on-surface-variant colour.
QLabel* sheetDescription(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QFont f = label->font();
    // Converts 12.5 px at 96 dpi into points, 9.375 here, because a point size may be fractional
    // while a pixel size may not.
    f.setPointSizeF(12.5 * 72.0 / 96.0);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.onSurfaceVariant.name()));
    return label;
}

// The enum's number serves as a position in an option list, so the enumerators must count from 0
// in the order of that list.
template <typename Enum> int indexOf(Enum value)
{
    return static_cast<int>(value);
}

} // namespace

// Lists the options with a radio mark on the current one. The marks are drawn once: a tap only
// reports its index, and the caller is expected to close the sheet. A current value outside the
// list leaves every mark off.
OptionSheet::OptionSheet(const QString& title, const QString& description, const QList<SettingsOption>& options,
                         int current, std::function<void(int)> onChosen, QWidget* parent)
    : QWidget(parent), m_current(current)
{
    setObjectName(QStringLiteral("optionSheet"));
    const ColorScheme& scheme = currentTheme().scheme;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 20, 12, 16);
    column->setSpacing(2);
    QLabel* heading = sheetTitleSettingsCheckin(title, this);
    heading->setContentsMargins(12, 0, 12, 0);
    column->addWidget(heading);
    QLabel* text = sheetDescription(description, this);
    text->setContentsMargins(12, 2, 12, 8);
    column->addWidget(text);
    for (qsizetype i = 0; i < options.size(); ++i) {
        const bool selected = i == current;
        auto* radio = new IconBox(selected ? FocusIcons::icon(FocusIcon::radioOn, scheme.primary)
                                           : FocusIcons::icon(FocusIcon::radioOff, scheme.onSurfaceVariant),
                                  22);
        radio->setObjectName(selected ? QStringLiteral("radioOn") : QStringLiteral("radioOff"));
        auto* row = new SheetListRow(radio, options.at(i).label, options.at(i).detail, nullptr, this);
        column->addWidget(row);
        m_rows.append(row);
        // The callback and the index are copied into each row's lambda, since the parameter and
        // the loop variable are gone by the time a row is tapped.
        connect(row, &QAbstractButton::clicked, this, [onChosen, index = int(i)] {
            if (onChosen)
                onChosen(index);
        });
    }
    column->addStretch(1);
}

// Adds the rows in the order in which they appear. The object is a child of the group and so lives
// no longer than it. Without a state the rows are still built, but the switches and the two choice
// rows do nothing.
CheckinSettingsTiles::CheckinSettingsTiles(CollapsibleSettingsGroup* group, AppState* state, CheckinState* checkins)
    : QObject(group), m_group(group), m_state(state)
{
    m_tab = switchTile(SettingsIcon::taskDone, QStringLiteral("底部「打卡」入口"),
                       QStringLiteral("关掉后，从今日页进入打卡"), m_tabSwitch, &AppState::setCheckinTabEnabled,
                       &AppState::checkinTabEnabled);

    m_daysStyle = new SettingsTile(SettingsIcon::summary, QStringLiteral("卡片上的天数"));
    m_daysStyle->setShowsArrow(true);
    // The returned task is dropped on purpose: the coroutine has already started and runs to its
    // end without an owner.
    connect(m_daysStyle, &QAbstractButton::clicked, this, [this] { (void)_pickCheckinDaysStyle(); });
    group->addTile(m_daysStyle);

    m_celebration = new SettingsTile(SettingsIcon::sparkle, QStringLiteral("打卡完成仪式"));
    m_celebration->setShowsArrow(true);
    connect(m_celebration, &QAbstractButton::clicked, this, [this] { (void)_pickCheckinCelebration(); });
    group->addTile(m_celebration);

    switchTile(SettingsIcon::bell, QStringLiteral("打卡时震动"),
               QStringLiteral("打上卡轻震一下，踩到里程碑震得更明显"), m_hapticsSwitch, &AppState::setCheckinHaptics,
               &AppState::checkinHaptics);
    switchTile(SettingsIcon::clipboard, QStringLiteral("「今天已完成」默认收起"),
               QStringLiteral("打完的卡先收起来，点标题再展开"), m_doneSwitch, &AppState::setCheckinDoneCollapsed,
               &AppState::checkinDoneCollapsed);

    m_dayStart = new DayStartTile(checkins);
    group->addTile(m_dayStart);

    if (state)
        connect(state, &AppState::changed, this, &CheckinSettingsTiles::refresh);
    // Comes last because it writes to controls created above, and the signal reports only later
    // changes.
    refresh();
}

// Builds a row with a switch for one boolean setting. The setter and getter are passed as member
// pointers, so one body serves all the settings, and the new switch is stored through the
// reference so that refresh can reach it.
SettingsTile* CheckinSettingsTiles::switchTile(SettingsIcon icon, const QString& title, const QString& subtitle,
                                               AppSwitch*& toggle, void (AppState::*setter)(bool),
                                               bool (AppState::*getter)() const)
{
    auto* tile = new SettingsTile(icon, title, subtitle);
    auto* control = new AppSwitch();
    control->setAccessibleName(title);
    tile->setTrailing(control);
    toggle = control;
    // A value sets the setting to it; no value means the opposite of what is stored. A tap on the
    // switch passes its new position, while a tap on the rest of the row passes nothing, so a
    // stored false becomes true.
    const auto flip = [this, setter, getter](std::optional<bool> to) {
        if (!m_state)
            return;
        AppState& state = *m_state;
        (state.*setter)(to.value_or(!(state.*getter)()));
    };
    connect(control, &AppSwitch::clicked, this, [flip](bool on) { flip(on); });
    connect(tile, &QAbstractButton::clicked, this, [flip] { flip(std::nullopt); });
    m_group->addTile(tile);
    return tile;
}

// The position of an entry is the value that gets stored: the third entry is index 2 and is cast
// to the CheckinDaysStyle numbered 2. Reordering the entries or inserting one must go together
// with the enum.
QList<SettingsOption> CheckinSettingsTiles::daysStyleOptions()
{
    return {
        {QStringLiteral("坚持天数"), QStringLiteral("累计坚持了多少天，断一天不清零；连续满 3 天时顺带写连续")},
        {QStringLiteral("连续天数"), QStringLiteral("只看当前连续了多少天，断一天就从头数")},
        {QStringLiteral("两个都显示"), QStringLiteral("「坚持 N 天 · 连续 M 天」一起写")},
    };
}

// Bound to CheckinCelebrationLevel by position, in the same way as the list above.
QList<SettingsOption> CheckinSettingsTiles::celebrationOptions()
{
    return {
        {QStringLiteral("里程碑和收尾都弹"),
         QStringLiteral("连续 / 累计踩到节点弹庆祝卡；今天的卡全部打完弹收尾卡")},
        {QStringLiteral("只有里程碑弹"), QStringLiteral("只在踩到节点时弹卡，全部打完不打扰")},
        {QStringLiteral("不弹卡"), QStringLiteral("只有按钮上的勾选动效，安安静静")},
    };
}

void CheckinSettingsTiles::refresh()
{
    if (!m_state)
        return;
    const AppState& state = *m_state;
    m_tabSwitch->setChecked(state.checkinTabEnabled());
    m_hapticsSwitch->setChecked(state.checkinHaptics());
    m_doneSwitch->setChecked(state.checkinDoneCollapsed());
    // at() needs an index inside the list, so each value the state can return must have an entry.
    m_daysStyle->setSubtitle(daysStyleOptions().at(indexOf(state.checkinDaysStyle())).label);
    m_celebration->setSubtitle(celebrationOptions().at(indexOf(state.checkinCelebration())).label);
}

// Opens an option sheet and returns the chosen index, or nothing when there is no page, the sheet
// closes without a choice, or the index is out of range. The parameters are taken by value so that
// they live in the coroutine's frame; the builder refers to them there while this coroutine waits.
QCoro::Task<std::optional<int>> CheckinSettingsTiles::_pickOption(QWidget* page, QString title, QString description,
                                                                  QList<SettingsOption> options, int current)
{
    if (!page)
        co_return std::nullopt;
    const AppSheet::Builder build = [&](AppSheet& sheet) -> QWidget* {
        // The callback outlives this builder call, so it holds the sheet weakly and does nothing
        // once the sheet is gone.
        QPointer<AppSheet> guard(&sheet);
        return new OptionSheet(title, description, options, current, [guard](int index) {
            if (guard)
                guard->closeWith(index);
        });
    };
    const std::optional<QVariant> picked = co_await showAppEditorSheet(page, build);
    if (!picked)
        co_return std::nullopt;
    const int index = picked->toInt();
    // Callers cast the index to an enum without checking it, so the range is enforced here: three
    // options allow 0 to 2.
    if (index < 0 || index >= options.size())
        co_return std::nullopt;
    co_return index;
}

QCoro::Task<void> CheckinSettingsTiles::_pickCheckinDaysStyle()
{
    if (!m_state)
        co_return;
    // The state is copied into a local because this object may be destroyed while the sheet is
    // open. After the wait only locals are used, never a member.
    QPointer<AppState> state = m_state;
    const int current = indexOf(state->checkinDaysStyle());
    const std::optional<int> picked =
        co_await _pickOption(m_daysStyle, QStringLiteral("卡片上的天数"),
                             QStringLiteral("卡片、桌面小部件和海报上的主数字用哪一个。"), daysStyleOptions(), current);
    // Both can be missing by now: the choice if the sheet was dismissed, the state if it was
    // destroyed meanwhile.
    if (picked && state)
        state->setCheckinDaysStyle(static_cast<CheckinDaysStyle>(*picked));
}

QCoro::Task<void> CheckinSettingsTiles::_pickCheckinCelebration()
{
    if (!m_state)
        co_return;
    // A local copy for the same reason as in _pickCheckinDaysStyle: members must not be read after
    // the wait.
    QPointer<AppState> state = m_state;
    const int current = indexOf(state->checkinCelebration());
    const std::optional<int> picked =
        co_await _pickOption(m_celebration, QStringLiteral("打卡完成仪式"), QStringLiteral("什么时候弹出庆祝卡片。"),
                             celebrationOptions(), current);
    if (picked && state)
        state->setCheckinCelebration(static_cast<CheckinCelebrationLevel>(*picked));
}

// Offers the possible starts of the day as chips and reports the tapped one in minutes after
// midnight. Like OptionSheet it does not close itself but leaves that to the callback.
DayStartSheet::DayStartSheet(int current, std::function<void(int)> onChosen, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("dayStartSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(8);
    column->addWidget(sheetTitleSettingsCheckin(QStringLiteral("一天的开始时间"), this));
    column->addWidget(
        sheetDescription(QStringLiteral("设成 04:00，凌晨一点打的卡就算前一天，连续天数不会断。"), this));
    auto* chipBox = new QWidget(this);
    auto* flow = new FlowLayout(chipBox, 8, 8);
    for (int i = 0; i < kChoices; ++i) {
        // Chip i stands for i steps after midnight, so the first is 0. A current value that is not
        // a whole number of steps leaves all chips unchecked.
        const int minute = i * kStepMinutes;
        auto* chip = new QPushButton(chipText(minute), chipBox);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setChecked(minute == current);
        // One height for all: a pill radius above half the height makes the style drop the rounding.
        chip->setMinimumHeight(36);
        chip->setCursor(Qt::PointingHandCursor);
        // A tap on the chosen chip must not uncheck it before the sheet closes.
        connect(chip, &QPushButton::clicked, this, [chip, onChosen, minute] {
            chip->setChecked(true);
            if (onChosen)
                onChosen(minute);
        });
        flow->addWidget(chip);
        m_chips.append(chip);
    }
    column->addSpacing(4);
    column->addWidget(chipBox);
    column->addStretch(1);
}

QString DayStartSheet::chipText(int minute)
{
    // A start of 0 means the day is not shifted at all, so the label names the calendar day as
    // well as the time.
    if (minute == 0)
        return QStringLiteral("00:00 自然日");
    return CheckinGoal::_minuteText(minute);
}

DayStartTile::DayStartTile(CheckinState* checkins, QWidget* parent)
    : SettingsTile(SettingsIcon::clock, QStringLiteral("一天的开始时间"), {}, parent), m_checkins(checkins)
{
    setShowsArrow(true);
    connect(this, &QAbstractButton::clicked, this, [this] { (void)_pick(); });
    // Without a CheckinState there is nothing to follow, and refresh then shows the calendar day.
    if (checkins)
        connect(checkins, &CheckinState::changed, this, &DayStartTile::refresh);
    refresh();
}

// Zero needs a sentence of its own: with the day starting at midnight, no early hours count
// towards the day before.
QString DayStartTile::subtitleFor(int minute)
{
    if (minute == 0)
        return QStringLiteral("自然日 · 凌晨打的卡算第二天");
    return QStringLiteral("一天从 ") + CheckinGoal::_minuteText(minute) + QStringLiteral(" 开始，之前的凌晨算前一天");
}

QString DayStartTile::savedText(int minute)
{
    if (minute == 0)
        return QStringLiteral("已改回自然日：打卡与例行按 00:00 分界");
    return QStringLiteral("一天改为从 ") + CheckinGoal::_minuteText(minute) + QStringLiteral(" 开始：之前的凌晨算前一天");
}

// Keeps the value as well as its text, because _pick marks it in the sheet and later compares the
// choice with it.
void DayStartTile::refresh()
{
    m_shown = m_checkins ? m_checkins->dayStartSetting() : 0;
    setSubtitle(subtitleFor(m_shown));
}

// Asks for a new start of the day, saves it and reports the result. There are two waits, for the
// sheet and for the save, and this tile may be destroyed during either; what is needed after each
// is therefore guarded or held in locals.
QCoro::Task<void> DayStartTile::_pick()
{
    QPointer<DayStartTile> self(this);
    // The window is looked up before the first wait, so a message can still appear there if the
    // tile has gone but the window remains.
    const QPointer<QWidget> host(window());
    const int current = m_shown;
    const AppSheet::Builder build = [current](AppSheet& sheet) -> QWidget* {
        QPointer<AppSheet> guard(&sheet);
        return new DayStartSheet(current, [guard](int minute) {
            if (guard)
                guard->closeWith(minute);
        });
    };
    const std::optional<QVariant> picked = co_await showAppEditorSheet(this, build);
    // The tile is tested first, because the steps below read its members.
    if (!self || !picked)
        co_return;
    const int chosen = picked->toInt();
    // Choosing the value already shown saves nothing and shows no message.
    if (chosen == current || !m_checkins)
        co_return;
    QPointer<CheckinState> checkins = m_checkins;
    // The click handler drops this task, so an exception leaving it would reach nobody; a failed
    // save is turned into an error bar here.
    try {
        // The subtitle is not changed here; it follows through refresh when CheckinState reports a
        // change.
        co_await checkins->setDayStart(chosen);
        if (host)
            showInfoBar(host, savedText(chosen), InfoBarOptions{.durationMs = 4000});
    } catch (...) {
        // current_exception yields the error only while it is being handled, so it has to be taken
        // inside this block.
        if (host)
            showErrorBar(host, QStringLiteral("没有保存成功"), std::current_exception());
    }
}
