/*
 * Edits one wish in a bottom sheet, or creates one when no existing wish is given. The choices
 * made with chips, slider, switch and colour dots live in members; a handler changes the member
 * and calls refresh(), which sets the controls from them, while title and note are read from their
 * fields on saving. Saving keeps the sheet open until the result is known. Achieving, deleting and
 * planning instead close the sheet first and carry on with local copies, because the form may be
 * destroyed with it. After each await the weak pointers have to be tested again.
 */
#include "wish_editor_sheet.h"

#include "kit/controls/app_switch.h"
#include "kit/controls/color_swatch.h"
#include "kit/controls/field_error_line.h"
#include "kit/controls/length_limit.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/wish_editor_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/sheet_form_parts.h"
#include "plan_task_actions.h"
#include "plans/wish_plan_route.h"
#include "plans/wish_plan_wizard_rules.h"
#include "plans/wish_plan_wizard_start.h"
#include "state/app_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A fixed colour, independent of the theme, so refresh() does not need to redraw the achieve icon
// as it does the delete icon.
constexpr QRgb kGoldWishEditorSheet = 0xFFF5B502;

// The button shows just an icon, so the tooltip text also serves as its name for screen readers.
QToolButton* headerButtonWishEditorSheet(const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFixedSize(40, 40);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The wish saved: false when the list refused it (the state says so) or the save failed (said here).
QCoro::Task<bool> saveWish(QPointer<AppState> state, QPointer<QWidget> messenger, std::optional<LifeGoal> changed,
                           LifeGoalCategory category, QString title, NewLifeGoalFields fields)
{
    // Parameters are taken by value and no form member is used, so the save can finish even if the
    // form is destroyed while it is awaited.
    if (!state)
        co_return false;
    try {
        // A filled changed means an edit and the remaining values are ignored; without it,
        // category, title and fields describe a new wish.
        if (changed)
            co_return co_await state->updateLifeGoal(*changed);
        const LifeGoal added = co_await state->addLifeGoal(category, title, fields);
        // An empty id on the returned wish is how a refused addition shows.
        co_return !added.id.isEmpty();
    } catch (...) {
        if (messenger)
            showErrorBar(messenger, errorTextOf(std::current_exception()));
    }
    co_return false;
}

} // namespace

// Sets defaults for a new wish first, then overwrites them from the existing one, and only then
// builds the controls that read them.
WishEditorForm::WishEditorForm(AppState& state, std::optional<LifeGoal> existing, AppSheet* sheet, QWidget* below,
                               QWidget* parent)
    : QWidget(parent), m_state(&state), m_existing(std::move(existing)), m_sheet(sheet), m_below(below)
{
    setObjectName(QStringLiteral("wishEditor"));
    // Suggests a target five years ahead, so 33 gives 38. An unknown age counts as 25 and gives
    // 30, before the clamp to the slider's range.
    m_targetAge = std::clamp(state.currentAgeYears().value_or(25) + 5, kMinAge, kMaxAge);
    m_colorValue = state.nextLifeGoalColor();
    QString title;
    QString note;
    if (m_existing) {
        title = m_existing->title;
        note = m_existing->note.value_or(QString());
        m_category = m_existing->category;
        m_ageOn = m_existing->targetAge.has_value();
        // A stored age outside the slider's range is kept as it is until the slider moves.
        if (m_existing->targetAge)
            m_targetAge = *m_existing->targetAge;
        m_colorValue = m_existing->colorValue;
    }

    QVBoxLayout* column = SheetFormParts::column(this);
    column->addWidget(buildHeader());

    const SheetFormParts::TitleField titleField =
        SheetFormParts::addTitleField(column, this, QStringLiteral("愿望（如：带爸妈去看海、跑一次全马）"), title);
    m_title = titleField.edit;
    m_title->setObjectName(QStringLiteral("wishTitle"));
    m_title->setAccessibleName(titleField.caption->text());
    m_error = titleField.error;
    // Planning takes titles up to a limit; a longer one kept from before stays as it is until shortened.
    m_title->setMaxLength(std::max<int>(WishPlanWizardRules::kMaxWishTitleLength, int(m_title->text().size())));
    tellLengthLimit(m_title, WishPlanWizardRules::kMaxWishTitleLength);
    // An overlong stored title is pointed out on opening, since _save() will refuse it until it is
    // shortened.
    if (!WishPlanWizardRules::wishTitleFits(title))
        m_error->showFault(WishPlanWizardRules::wishTitleLimitText());

    column->addWidget(SheetFormParts::sectionLabel(QStringLiteral("分类"), this));
    column->addWidget(buildCategoryRow());
    m_ageRow = new SwitchRow(QStringLiteral("设定目标年龄"), QString(), this);
    column->addWidget(m_ageRow);
    connect(m_ageRow, &SwitchRow::toggled, this, &WishEditorForm::setTargetAgeOn);
    column->addWidget(buildAgePart());

    column->addWidget(SheetFormParts::sectionLabel(QStringLiteral("专属色（清单里用它标记这个愿望）"), this));
    column->addWidget(buildColorRow());

    m_note = SheetFormParts::addNoteField(column, this, note);
    m_note->setObjectName(QStringLiteral("wishNote"));

    m_save = new QPushButton(_isEdit() ? QStringLiteral("保存修改") : QStringLiteral("钉进人生清单"), this);
    m_save->setObjectName(QStringLiteral("wishSave"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumHeight(44);
    connect(m_save, &QPushButton::clicked, this, [this] { (void)_save(); });

    // Only a wish that already exists can have this button. The label reflects the moment of
    // opening; _plan() checks again for an open plan when clicked.
    if (m_existing && state.showPlanEntryFor(*m_existing)) {
        const bool hasPlan = state.openPlanForWish(m_existing->id).has_value();
        m_plan = new QPushButton(hasPlan ? QStringLiteral("查看计划") : QStringLiteral("帮我规划"), this);
        m_plan->setObjectName(QStringLiteral("wishPlan"));
        m_plan->setProperty("variant", QStringLiteral("outlined"));
        m_plan->setCursor(Qt::PointingHandCursor);
        m_plan->setMinimumHeight(44);
        connect(m_plan, &QPushButton::clicked, this, [this] { (void)_plan(); });
    }
    QList<QWidget*> actions{m_save};
    if (m_plan)
        actions.append(m_plan);
    SheetFormParts::addActions(column, sheet, actions);

    connect(&ThemeController::instance(), &ThemeController::changed, this, &WishEditorForm::refresh);
    // Comes after the controls are built, because refresh() uses nearly all of them without a null
    // test; m_delete and m_plan are the optional ones.
    refresh();
}

QLabel* WishEditorForm::titleError() const
{
    return m_error;
}

// For a new wish just the heading is built, and m_achieve and m_delete stay null.
QWidget* WishEditorForm::buildHeader()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    m_heading = new QLabel(_isEdit() ? QStringLiteral("编辑愿望") : QStringLiteral("许下一个愿望"), row);
    m_heading->setProperty("textRole", QStringLiteral("titleLarge"));
    layout->addWidget(m_heading, 1);
    if (!m_existing)
        return row;
    const bool achieved = m_existing->achievedAt.has_value();
    m_achieve = headerButtonWishEditorSheet(achieved ? QStringLiteral("撤销圆梦") : QStringLiteral("圆梦打卡"), row);
    m_achieve->setObjectName(QStringLiteral("wishAchieve"));
    m_achieve->setIcon(achieved ? WishIcons::icon(WishIcon::checkCircleFilled, QColor::fromRgba(kGoldWishEditorSheet))
                                : ItemIcons::icon(ItemIcon::checkCircle, QColor::fromRgba(kGoldWishEditorSheet)));
    m_delete = headerButtonWishEditorSheet(QStringLiteral("删除愿望"), row);
    m_delete->setObjectName(QStringLiteral("wishDelete"));
    layout->addWidget(m_achieve);
    layout->addWidget(m_delete);
    connect(m_achieve, &QToolButton::clicked, this, [this] { (void)_toggleAchieved(); });
    connect(m_delete, &QToolButton::clicked, this, [this] { (void)_delete(); });
    return row;
}

QWidget* WishEditorForm::buildCategoryRow()
{
    auto* row = new QWidget(this);
    auto* grid = new QHBoxLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    auto* first = new QVBoxLayout;
    // Two lines of chips, filled four at a time in the loop below.
    const std::array<QHBoxLayout*, 2> lines{new QHBoxLayout, new QHBoxLayout};
    for (QHBoxLayout* line : lines) {
        line->setSpacing(8);
        first->addLayout(line);
    }
    first->setSpacing(8);
    grid->addLayout(first);
    grid->addStretch(1);
    // Relies on the categories being numbered from 0 without gaps and on other being the last. A
    // chip's position in m_categoryChips is then its category's number, which refresh() counts on.
    for (int i = 0; i <= int(LifeGoalCategory::other); ++i) {
        const auto category = LifeGoalCategory(i);
        auto* chip = new QPushButton(WishCategoryLook::label(category), row);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setIconSize(QSize(16, 16));
        // Chips 0 to 3 go to the first line and 4 to 7 to the second. A ninth category would index
        // past the array and make at() throw, so it needs a third line.
        lines.at(i / 4)->addWidget(chip);
        m_categoryChips.append(chip);
        // A checkable button flips itself when clicked. refresh() then sets the checks from
        // m_category, so clicking the chosen chip again leaves it chosen.
        connect(chip, &QPushButton::clicked, this, [this, category] {
            m_category = category;
            refresh();
        });
    }
    for (QHBoxLayout* line : lines)
        line->addStretch(1);
    return row;
}

// Slider, value and preview share one container, so that refresh() can show or hide them together.
QWidget* WishEditorForm::buildAgePart()
{
    m_agePart = new QWidget(this);
    auto* column = new QVBoxLayout(m_agePart);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    m_slider = new QSlider(Qt::Horizontal, m_agePart);
    m_slider->setObjectName(QStringLiteral("wishAgeSlider"));
    m_slider->setAccessibleName(QStringLiteral("目标年龄"));
    m_slider->setRange(kMinAge, kMaxAge);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_ageValue = new QLabel(m_agePart);
    m_ageValue->setObjectName(QStringLiteral("wishAgeValue"));
    m_ageValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_ageValue->setMinimumWidth(64);
    row->addWidget(m_slider, 1);
    row->addWidget(m_ageValue);
    column->addLayout(row);
    m_preview = new QLabel(m_agePart);
    m_preview->setObjectName(QStringLiteral("wishAgePreview"));
    m_preview->setWordWrap(true);
    m_preview->setMargin(10);
    column->addWidget(m_preview);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // The slider can only show the clamped age. If the maximum were 100 and the stored age
        // 120, a report of 100 would change nothing, while a move to 99 would replace the 120.
        if (value == std::clamp(m_targetAge, kMinAge, kMaxAge))
            return;
        m_targetAge = value;
        refresh();
    });
    return m_agePart;
}

QWidget* WishEditorForm::buildColorRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // One dot per palette entry, in palette order; refresh() matches the dots to colours by that
    // position.
    for (qint64 argb : AppState::lifeGoalPalette()) {
        auto* dot = new ColorSwatch(argb, 38, ColorSwatch::Ring::onEdge, row);
        connect(dot, &QAbstractButton::clicked, this, [this, argb] {
            m_colorValue = argb;
            refresh();
        });
        layout->addWidget(dot);
        m_colorDots.append(dot);
    }
    layout->addStretch(1);
    return row;
}

// Switching on lifts a target that already lies in the past: with 30 stored and a current age of
// 42 it becomes 42. Switching off leaves the number alone, so it is there again when switched back
// on; _save() leaves it out meanwhile.
void WishEditorForm::setTargetAgeOn(bool on)
{
    if (on && m_state) {
        const int current = m_state->currentAgeYears().value_or(1);
        if (m_targetAge < current)
            m_targetAge = current;
    }
    m_ageOn = on;
    refresh();
}

// Returns an empty string when there is no birth date or no day count, and refresh() then hides
// the preview.
QString WishEditorForm::_agePreview() const
{
    if (!m_state || !m_state->lifeBirthDate())
        return {};
    // Counted as the wish tile counts it, so both always agree.
    LifeGoal probe(QString(), QString(), m_category, m_colorValue, clockNow());
    // The probe exists just for this calculation and is never stored, so its empty id and title do
    // not matter.
    probe.targetAge = m_targetAge;
    const std::optional<qint64> days = m_state->lifeGoalDaysLeft(probe);
    if (!days)
        return {};
    // A negative count is a target already passed: -12 reads as 12 days ago. Zero still counts as
    // days left.
    if (*days < 0)
        return QStringLiteral("该年龄已过去 %1 天，建议调整").arg(-*days);
    return QStringLiteral("距 %1 岁还有 %2 天").arg(m_targetAge).arg(*days);
}

// Brings the controls in line with the members and the theme. Call it after changing a member that
// a control shows; it leaves title and note alone, so typed text survives.
void WishEditorForm::refresh()
{
    const AppThemeData& theme = currentTheme();
    if (m_delete)
        m_delete->setIcon(ItemIcons::icon(ItemIcon::deleteOutline, theme.scheme.onSurfaceVariant));
    for (qsizetype i = 0; i < m_categoryChips.size(); ++i) {
        const bool chosen = int(i) == int(m_category);
        m_categoryChips[i]->setChecked(chosen);
        m_categoryChips[i]->setIcon(WishIcons::icon(WishCategoryLook::icon(LifeGoalCategory(i)),
                                                    chosen ? theme.scheme.onSecondaryContainer : theme.scheme.onSurface));
    }
    m_ageRow->setOn(m_ageOn);
    m_ageRow->setSubtitle(m_ageOn ? QStringLiteral("在这个岁数前实现它") : QStringLiteral("不设期限，此生完成即可"));
    m_agePart->setVisible(m_ageOn);
    {
        // Without the blocker, setValue() would emit valueChanged and could lead back into
        // refresh() through the slider's handler.
        const QSignalBlocker block(m_slider);
        m_slider->setValue(std::clamp(m_targetAge, kMinAge, kMaxAge));
    }
    m_slider->setToolTip(QStringLiteral("%1 岁").arg(m_targetAge));
    // Shows the age as stored, not the clamped slider position, so an age outside the range
    // remains visible.
    m_ageValue->setText(QStringLiteral("%1 岁前").arg(m_targetAge));
    QFont bold = m_ageValue->font();
    bold.setBold(true);
    m_ageValue->setFont(bold);
    const QString preview = _agePreview();
    m_preview->setText(preview);
    m_preview->setVisible(!preview.isEmpty());
    // The tint has an alpha of 0.08, which needs the HexArgb form; the default name() would give
    // an opaque colour.
    m_preview->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px; color: %3;")
                                 .arg(withAlpha(theme.scheme.primary, 0.08).name(QColor::HexArgb))
                                 .arg(int(AppShapes::of(theme).sm))
                                 .arg(theme.scheme.onSurface.name()));
    // A stored colour that is not in the palette leaves the dots unchecked, yet it stays in
    // m_colorValue and is saved unchanged unless a dot is clicked.
    for (qsizetype i = 0; i < m_colorDots.size(); ++i)
        m_colorDots[i]->setChecked(AppState::lifeGoalPalette().at(i) == m_colorValue);
    if (m_plan)
        m_plan->setIcon(ItemIcons::icon(ItemIcon::route, theme.scheme.primary));
}

// Checks the title, gathers the values, saves, and closes the sheet unless there is still
// something to correct or retry.
QCoro::Task<void> WishEditorForm::_save()
{
    // Ignores further clicks while a save is under way, which would otherwise add the same new
    // wish twice.
    if (!m_state || m_saving)
        co_return;
    const QString title = keptText(m_title).trimmed();
    if (title.isEmpty()) {
        m_error->showFault(QStringLiteral("写下你的愿望"));
        co_return;
    }
    if (!WishPlanWizardRules::wishTitleFits(title)) {
        m_error->showFault(WishPlanWizardRules::wishTitleLimitText());
        co_return;
    }
    const QString noteText = keptText(m_note).trimmed();
    // A note of nothing but spaces counts as no note.
    const std::optional<QString> note = noteText.isEmpty() ? std::nullopt : std::optional<QString>(noteText);
    const std::optional<int> targetAge = m_ageOn ? std::optional<int>(m_targetAge) : std::nullopt;
    std::optional<LifeGoal> changed;
    NewLifeGoalFields fields;
    if (m_existing) {
        LifeGoalChanges changes;
        changes.title = title;
        changes.category = m_category;
        changes.colorValue = m_colorValue;
        changes.note = note;
        // The clear flags are set exactly when their value is missing, so that an emptied note or
        // a switched-off age is passed on as a removal and not as "unchanged".
        changes.clearNote = !note;
        changes.targetAge = targetAge;
        changes.clearTargetAge = !targetAge;
        changed = m_existing->copyWith(changes);
    } else {
        fields.colorValue = m_colorValue;
        fields.note = note;
        fields.targetAge = targetAge;
    }
    QPointer<WishEditorForm> self(this);
    // Messages go to the window of the widget below the sheet when there is one, so they do not
    // depend on the form.
    QPointer<QWidget> messenger = m_below ? m_below->window() : window();
    QPointer<AppSheet> sheet = m_sheet;
    const LifeGoalCategory category = m_category;
    m_saving = true;
    const bool saved = co_await saveWish(m_state, messenger, changed, category, title, fields);
    // The form may have been destroyed during the await; no member may be touched before this
    // test.
    if (!self)
        co_return;
    // Reset before the early return below, so that the user can try again after a failure.
    m_saving = false;
    // Its list refused it (the state says so): the sheet stays with what was typed. An edit of a wish gone
    // meanwhile has nothing left to stay for.
    if (!saved && m_state && (!m_existing || m_state->lifeGoalById(m_existing->id)))
        co_return;
    if (sheet)
        sheet->closeWith(true);
}

// Marking a wish as achieved asks first, while taking the mark back goes straight through. It
// works on the wish as it was opened; text typed into the form is not saved this way.
QCoro::Task<void> WishEditorForm::_toggleAchieved()
{
    QPointer<AppState> state = m_state;
    if (!m_existing || !state)
        co_return;
    QPointer<WishEditorForm> self(this);
    // A copy, because closing the sheet further down may destroy the form and m_existing with it.
    const LifeGoal goal = *m_existing;
    const bool wasOpen = !goal.achievedAt;
    if (wasOpen) {
        const bool go = co_await confirmAchieveWish(this, *state, goal);
        if (!go)
            co_return;
    }
    // Form and state are tested again because the confirmation may have stayed open for a while.
    if (!self || !state)
        co_return;
    // Fetched before the sheet closes, while the members can still be read.
    QPointer<QWidget> messenger = m_below ? m_below->window() : window();
    if (m_sheet)
        m_sheet->closeWith(true);
    co_await state->toggleLifeGoalAchieved(goal.id);
    // wasOpen was noted before the toggle, so the congratulation appears for achieving and not for
    // undoing.
    if (wasOpen && messenger)
        showSuccessBar(messenger, QStringLiteral("恭喜圆梦！「%1」已移入已圆梦").arg(goal.title));
}

// Copies the id and the weak pointers first, then closes the sheet; from there on no member is
// used.
QCoro::Task<void> WishEditorForm::_delete()
{
    QPointer<AppState> state = m_state;
    QPointer<QWidget> below = m_below;
    if (!m_existing || !state)
        co_return;
    const QString id = m_existing->id;
    if (m_sheet)
        m_sheet->closeWith(true);
    // Read afresh from the state, so that the current wish is deleted and not the copy the form
    // was opened with. If it is already gone, nothing happens.
    const std::optional<LifeGoal> goal = state->lifeGoalById(id);
    if (!goal || !below)
        co_return;
    co_await deleteLifeGoalWithPlan(below, *state, *goal);
}

// Opens the wish's plan if it has an open one, otherwise starts planning. Changes typed into the
// form are not saved on the way.
QCoro::Task<void> WishEditorForm::_plan()
{
    QPointer<AppState> state = m_state;
    QPointer<QWidget> below = m_below;
    if (!m_existing || !state)
        co_return;
    // Prefers the state's current wish and falls back on the form's copy if the state no longer
    // has it.
    const LifeGoal goal = state->lifeGoalById(m_existing->id).value_or(*m_existing);
    if (m_sheet)
        m_sheet->closeWith(true);
    if (!below)
        co_return;
    if (const std::optional<WishPlan> plan = state->openPlanForWish(goal.id)) {
        openWishPlan(below, plan->id);
        co_return;
    }
    co_await startWishPlanning(below, *state, goal);
}

// Opens the form in a sheet above context and finishes when the sheet is closed.
QCoro::Task<void> showLifeGoalEditor(QWidget* context, AppState& state, std::optional<LifeGoal> existing)
{
    QPointer<QWidget> below(context);
    QPointer<AppState> app(&state);
    // The builder captures weak pointers and a copy of the wish instead of references, so it does
    // not rely on the caller's objects when it runs.
    const AppSheet::Builder build = [app, existing, below](AppSheet& sheet) -> QWidget* {
        // The builder has to return a widget, so a blank one stands in when the state is gone.
        if (!app)
            return new QWidget;
        return new WishEditorForm(*app, existing, &sheet, below);
    };
    // The closing value is not needed, since the form has already carried out saving, deleting or
    // planning itself.
    const std::optional<QVariant> closed = co_await showAppEditorSheet(context, build, 0.9);
    (void)closed;
}
