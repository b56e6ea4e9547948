/*
 * Builds the form that creates or edits a special day and hands the finished record to AppState.
 * The constructor fills the state fields from the existing record or from defaults and then
 * creates the widgets. The chip, switch, swatch and date handlers change a field and call
 * refresh(), which writes the fields back into the widgets. Title and note differ: their text
 * lives in the edit widgets until _save() reads it. Picking a date and saving are coroutines, so
 * they check guarded pointers after waiting, because the form may be gone by then.
 */
#include "special_day_editor.h"

#include "kit/controls/app_switch.h"
#include "kit/controls/color_swatch.h"
#include "kit/controls/field_error_line.h"
#include "kit/controls/length_limit.h"
#include "kit/icons/life_icons.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/date_picker_dialog.h"
#include "kit/sheets/sheet_form_parts.h"
#include "life/special_day_texts.h"
#include "life_row_button.h"
#include "models/record_limits.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"
#include "utils/ids.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Button i in the kind row stands for entry i here, and refresh() relies on that. kindButton() in
// the header indexes the same buttons by the enumerator's integer value, so this order must agree
// with the enum.
constexpr std::array<SpecialDayKind, 3> kKinds{SpecialDayKind::birthday, SpecialDayKind::anniversary,
                                              SpecialDayKind::countdown};

// The countdown case leaves the switch for the final return, which also answers for a value
// outside the enum. With no default label, a compiler can point out an enumerator added later.
LifeIcon kindIconSpecialDayEditor(SpecialDayKind kind)
{
    switch (kind) {
    case SpecialDayKind::birthday:
        return LifeIcon::cake;
    case SpecialDayKind::anniversary:
        return LifeIcon::heart;
    case SpecialDayKind::countdown:
        break;
    }
    return LifeIcon::hourglass;
}

// A checkable button flips itself before it emits clicked, so the handlers receive the new state.
// refresh() then sets the checked state again from the fields.
QPushButton* chipSpecialDayEditor(const QString& label, QWidget* parent)
{
    auto* button = new QPushButton(label, parent);
    button->setProperty("variant", QStringLiteral("chip"));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// Each string is both the chip's text and the stored value: a click writes it to m_relation, and
// refresh() compares m_relation with the button text. Rewording one leaves days saved with the old
// text without a lit chip.
const QStringList& SpecialDayEditorForm::relations()
{
    static const QStringList list{QStringLiteral("自己"), QStringLiteral("家人"), QStringLiteral("爱人"),
                                  QStringLiteral("朋友"), QStringLiteral("同事")};
    return list;
}

// Days before the date, with 0 for the day itself. The position matters: refresh() matches
// reminder chip i with choice i.
const std::array<int, 5>& SpecialDayEditorForm::reminderChoices()
{
    static constexpr std::array<int, 5> choices{0, 1, 3, 7, 30};
    return choices;
}

// ARGB values with full alpha. 0xFFF5A623 is 4294288931, beyond a signed 32-bit int, so the type
// is qint64 throughout.
const std::array<qint64, 6>& SpecialDayEditorForm::colorChoices()
{
    static constexpr std::array<qint64, 6> colors{0xFFF5A623, 0xFFD6409F, 0xFF4F5BD5,
                                                  0xFF2BA84A, 0xFF00A2C7, 0xFFE5484D};
    return colors;
}

// The initial kind counts only for a new day. The widgets get their state from the closing
// refresh(), so that call must come after all of them exist.
SpecialDayEditorForm::SpecialDayEditorForm(AppState& state, const std::optional<SpecialDay>& existing,
                                           std::optional<SpecialDayKind> initialKind, AppSheet* sheet,
                                           QWidget* parent)
    : QWidget(parent), m_state(&state), m_existing(existing), m_sheet(sheet)
{
    setObjectName(QStringLiteral("specialDayEditor"));
    const QDate today = clockNow().toLocal().date();
    QString title;
    QString note;
    if (existing) {
        title = existing->title;
        note = existing->note.value_or(QString());
        m_kind = existing->kind;
        m_relation = existing->relation;
        m_date = QDate(existing->year.value_or(today.year()), 1, 1);
        // The day is cut to the month's length in the year used for display. A 29 February without
        // a year, opened in 2025, shows as 28 February 2025; opened in 2028 it stays the 29th.
        m_date = QDate(m_date.year(), existing->month, std::min(existing->day, QDate(m_date.year(), existing->month, 1).daysInMonth()));
        // A stored month such as 13 has zero days, so the date built above is invalid and today
        // replaces it.
        if (!m_date.isValid())
            m_date = today;
        // Without a stored year, m_date carries the current year only for display. This flag keeps
        // that borrowed year out of a saved birthday.
        m_yearKnown = existing->year.has_value();
        m_repeatYearly = existing->repeatYearly;
        // Replaces the default list {0}, which a new day keeps, so a new day starts with a
        // reminder on the day itself.
        m_reminds = existing->remindDaysBefore;
        m_color = existing->colorValue;
    } else {
        m_kind = initialKind.value_or(SpecialDayKind::birthday);
        m_date = today;
        m_repeatYearly = m_kind != SpecialDayKind::countdown;
    }

    QVBoxLayout* column = SheetFormParts::column(this);
    m_heading = new QLabel(existing ? QStringLiteral("编辑日子") : QStringLiteral("记录一个日子"), this);
    m_heading->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(m_heading);
    column->addWidget(buildKindRow());

    // The caption starts empty because its wording depends on the kind; refresh() fills it in.
    const SheetFormParts::TitleField titleField = SheetFormParts::addTitleField(column, this, QString(), title);
    m_titleCaption = titleField.caption;
    m_title = titleField.edit;
    m_title->setObjectName(QStringLiteral("specialDayTitle"));
    tellLengthLimit(m_title, RecordLimits::kTitleChars);
    m_error = titleField.error;

    // The chips get a container of their own so that refresh() can hide them together for the
    // other kinds.
    m_relationRow = new QWidget(this);
    auto* relationLayout = new QHBoxLayout(m_relationRow);
    relationLayout->setContentsMargins(0, 0, 0, 0);
    relationLayout->setSpacing(8);
    for (const QString& label : relations()) {
        QPushButton* button = chipSpecialDayEditor(label, m_relationRow);
        // Clicking the lit chip passes false and clears the relation. Clicking another replaces
        // it, and refresh() then unchecks the old chip, so at most one stays lit.
        connect(button, &QPushButton::clicked, this, [this, label](bool on) {
            m_relation = on ? std::optional<QString>(label) : std::nullopt;
            refresh();
        });
        relationLayout->addWidget(button);
        m_relationChips.append(button);
    }
    relationLayout->addStretch(1);
    column->addWidget(m_relationRow);

    column->addWidget(buildDateCard());
    m_yearRow = new SwitchRow(QStringLiteral("记录出生年份"), QStringLiteral("开启后可显示「距 N 岁生日」"), this);
    m_repeatRow = new SwitchRow(QStringLiteral("每年重复"), QStringLiteral("关闭则只倒数这一次"), this);
    column->addWidget(m_yearRow);
    column->addWidget(m_repeatRow);
    // The field is set before refresh(), which writes it back to the switch; the other way round
    // the switch would return to its old position.
    connect(m_yearRow, &SwitchRow::toggled, this, [this](bool on) {
        m_yearKnown = on;
        refresh();
    });
    connect(m_repeatRow, &SwitchRow::toggled, this, [this](bool on) {
        m_repeatYearly = on;
        refresh();
    });

    column->addWidget(SheetFormParts::sectionLabel(QStringLiteral("提醒（当日上午 9 点推送）"), this));
    column->addWidget(buildReminderRow());
    column->addWidget(SheetFormParts::sectionLabel(QStringLiteral("主题色"), this));
    column->addWidget(buildColorRow());

    m_note = SheetFormParts::addNoteField(column, this, note);
    m_note->setObjectName(QStringLiteral("specialDayNote"));

    m_save = new QPushButton(existing ? QStringLiteral("保存修改") : QStringLiteral("记录这个日子"), this);
    m_save->setCursor(Qt::PointingHandCursor);
    SheetFormParts::addActions(column, sheet, {m_save});

    // A QCoro task starts at once and runs on after its Task object is dropped, so ignoring the
    // result does not cancel the save.
    connect(m_save, &QPushButton::clicked, this, [this] { (void)_save(); });
    // The kind icons are drawn in theme colours inside refresh(), so a theme change has to run it
    // again.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SpecialDayEditorForm::refresh);
    refresh();
}

// Defined here because the conversion to QLabel needs the full FieldErrorLine type, which the
// header only declares.
QLabel* SpecialDayEditorForm::errorLabel() const
{
    return m_error;
}

QWidget* SpecialDayEditorForm::buildKindRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (SpecialDayKind kind : kKinds) {
        QPushButton* button = chipSpecialDayEditor(SpecialDayTexts::kindLabel(kind), row);
        button->setIconSize(QSize(18, 18));
        // Clicking the kind already chosen would uncheck its button; the refresh() at the end of
        // _onKindChanged() checks it again.
        connect(button, &QPushButton::clicked, this, [this, kind] { _onKindChanged(kind); });
        layout->addWidget(button, 1);
        m_kindButtons.append(button);
    }
    return row;
}

QWidget* SpecialDayEditorForm::buildDateCard()
{
    auto* card = new LifeRowButton(LifeIcon::calendar, this);
    card->setObjectName(QStringLiteral("dateCard"));
    QVBoxLayout* layout = card->texts();
    m_dateLabel = new QLabel(card);
    m_dateLabel->setProperty("textRole", QStringLiteral("titleMedium"));
    m_dateCaption = new QLabel(card);
    m_dateCaption->setProperty("textRole", QStringLiteral("secondary"));
    for (QLabel* label : {m_dateLabel, m_dateCaption}) {
        // Without this the labels would receive the clicks that are meant for the card beneath
        // them.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
    }
    connect(card, &QAbstractButton::clicked, this, [this] { (void)_pickDate(); });
    m_dateCard = card;
    return card;
}

QWidget* SpecialDayEditorForm::buildReminderRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (int days : reminderChoices()) {
        QPushButton* button =
            chipSpecialDayEditor(days == 0 ? QStringLiteral("当天") : QStringLiteral("提前 %1 天").arg(days), row);
        // Several reminders can be on together. The contains() test prevents duplicates, and
        // removeAll() also clears repeated values from a stored list. A stored value with no chip,
        // such as 14, stays in the list untouched.
        connect(button, &QPushButton::clicked, this, [this, days](bool on) {
            if (on && !m_reminds.contains(days))
                m_reminds.append(days);
            else if (!on)
                m_reminds.removeAll(days);
            refresh();
        });
        layout->addWidget(button);
        m_reminderChips.append(button);
    }
    layout->addStretch(1);
    return row;
}

QWidget* SpecialDayEditorForm::buildColorRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // The dots follow the order of colorChoices(), which refresh() uses to light them. A stored
    // colour outside that list lights no dot and is kept until a dot is clicked.
    for (qint64 argb : colorChoices()) {
        auto* dot = new ColorSwatch(argb, 36, ColorSwatch::Ring::around, row);
        connect(dot, &QAbstractButton::clicked, this, [this, argb] {
            // The chosen dot again clears the colour: the day then shows its kind's colour.
            m_color = m_color == argb ? std::nullopt : std::optional<qint64>(argb);
            refresh();
        });
        layout->addWidget(dot);
        m_colorDots.append(dot);
    }
    layout->addStretch(1);
    return row;
}

// Choosing a kind resets the repeat setting to that kind's default: off for a countdown, on for
// the others. Title, relation, reminders, colour and date carry over.
void SpecialDayEditorForm::_onKindChanged(SpecialDayKind kind)
{
    m_kind = kind;
    m_repeatYearly = kind != SpecialDayKind::countdown;
    // Only a birthday may lack its year. Going from a yearless birthday to another kind and back
    // therefore returns with the year switch on.
    if (kind != SpecialDayKind::birthday)
        m_yearKnown = true;
    refresh();
}

QCoro::Task<void> SpecialDayEditorForm::_pickDate()
{
    QPointer<SpecialDayEditorForm> self(this);
    const int year = clockNow().toLocal().date().year();
    const QString help = m_kind == SpecialDayKind::countdown ? QStringLiteral("选择目标日期") : QStringLiteral("选择日期");
    // The range runs from 1 January 1900 to 1 January sixty years ahead, so in 2025 the last date
    // is 1 January 2085.
    const std::optional<QDate> picked =
        co_await showAppDatePicker(this, m_date, QDate(1900, 1, 1), QDate(year + 60, 1, 1), help);
    // The form can be destroyed while the dialog is open, so self is tested before any member is
    // touched. Cancelling changes nothing.
    if (!self || !picked)
        co_return;
    m_date = *picked;
    // From here on _save() takes month and day from m_date instead of the stored record, even if
    // the same date was picked again.
    m_datePicked = true;
    refresh();
}

// Makes an unsaved day with an empty id, from which the date preview is worked out.
SpecialDay SpecialDayEditorForm::transientDay() const
{
    // The year is dropped only for a birthday whose year is unknown. _save() applies the same
    // rule, and the two must agree or the preview would describe a different day from the one
    // saved.
    const bool keepYear = !(m_kind == SpecialDayKind::birthday && !m_yearKnown);
    SpecialDay day(QString(), m_title->text().trimmed(), m_kind, keepYear ? std::optional<int>(m_date.year()) : std::nullopt,
                   m_date.month(), m_date.day(), m_repeatYearly, clockNow());
    return day;
}

// Copies the fields into the widgets, never the reverse. setChecked() does not emit clicked, so
// the chip and dot handlers are not run again from here.
void SpecialDayEditorForm::refresh()
{
    const AppThemeData& theme = currentTheme();
    for (qsizetype i = 0; i < m_kindButtons.size(); ++i) {
        const bool chosen = kKinds.at(i) == m_kind;
        m_kindButtons[i]->setChecked(chosen);
        m_kindButtons[i]->setIcon(
            LifeIcons::icon(kindIconSpecialDayEditor(kKinds.at(i)), chosen ? theme.scheme.onSecondaryContainer : theme.scheme.onSurface));
    }
    m_titleCaption->setText(SpecialDayTexts::titleLabel(m_kind));
    m_title->setAccessibleName(m_titleCaption->text());
    // Hiding the row leaves m_relation alone, so changing the kind and coming back keeps the
    // choice.
    m_relationRow->setVisible(m_kind == SpecialDayKind::birthday);
    for (QPushButton* button : std::as_const(m_relationChips))
        button->setChecked(m_relation == button->text());
    m_dateLabel->setText(SpecialDayTexts::dateLabel(m_date, m_kind, m_yearKnown));
    m_dateCaption->setText(SpecialDayTexts::dateWord(m_kind) + QStringLiteral(" · ") +
                           SpecialDayTexts::datePreview(transientDay(), clockNow()));
    m_dateCard->setAccessibleName(m_dateLabel->text() + QStringLiteral("，") + m_dateCaption->text());
    m_yearRow->setVisible(m_kind == SpecialDayKind::birthday);
    m_yearRow->setOn(m_yearKnown);
    m_repeatRow->setVisible(m_kind == SpecialDayKind::countdown);
    m_repeatRow->setOn(m_repeatYearly);
    for (qsizetype i = 0; i < m_reminderChips.size(); ++i)
        m_reminderChips[i]->setChecked(m_reminds.contains(reminderChoices().at(i)));
    for (qsizetype i = 0; i < m_colorDots.size(); ++i)
        m_colorDots[i]->setChecked(m_color == colorChoices().at(i));
}

QCoro::Task<void> SpecialDayEditorForm::_save()
{
    // A second click during the write stops here. Without this, a double click on a new day could
    // add it twice, each time under a new id.
    if (!m_state || m_saving)
        co_return;
    const QString title = keptText(m_title).trimmed();
    if (title.isEmpty()) {
        m_error->showFault(SpecialDayTexts::emptyTitleError(m_kind));
        co_return;
    }
    const QString noteText = keptText(m_note).trimmed();
    const std::optional<QString> note = noteText.isEmpty() ? std::nullopt : std::optional<QString>(noteText);
    const std::optional<int> year =
        m_kind == SpecialDayKind::birthday && !m_yearKnown ? std::nullopt : std::optional<int>(m_date.year());
    // Chips append in click order: adding 7 and then 1 to the default gives {0, 7, 1}, stored as
    // {0, 1, 7}. Sorting a copy leaves the form's own list as it was.
    QList<int> reminds = m_reminds;
    std::sort(reminds.begin(), reminds.end());
    // These guards are locals because the members cannot be read once the form is destroyed during
    // the write.
    QPointer<SpecialDayEditorForm> self(this);
    QPointer<AppState> state = m_state;
    QPointer<AppSheet> sheet = m_sheet;
    m_saving = true;
    bool taken = false;
    if (m_existing) {
        SpecialDayChanges changes;
        changes.title = title;
        changes.kind = m_kind;
        changes.relation = m_relation;
        // The clear flags for relation, year, colour and note are set exactly when their value is
        // empty, so each goes out either with a value or with a request to clear it.
        changes.clearRelation = !m_relation;
        changes.year = year;
        changes.clearYear = !year;
        // Unless a date was picked, the stored month and day stay: a yearless 29 February shown in a
        // common year must not turn into 28 February.
        changes.month = m_datePicked ? m_date.month() : m_existing->month;
        changes.day = m_datePicked ? m_date.day() : m_existing->day;
        changes.repeatYearly = m_repeatYearly;
        changes.remindDaysBefore = reminds;
        changes.colorValue = m_color;
        changes.clearColorValue = !m_color;
        changes.note = note;
        changes.clearNote = !note;
        // m_existing keeps the record as it was opened, so another try after a refusal starts from
        // the same base.
        const SpecialDay changed = m_existing->copyWith(changes);
        taken = co_await state->updateSpecialDay(changed);
    } else {
        SpecialDay day(newUuidV4(), title, m_kind, year, m_date.month(), m_date.day(), m_repeatYearly, clockNow());
        day.relation = m_relation;
        day.remindDaysBefore = reminds;
        day.colorValue = m_color;
        day.note = note;
        const SpecialDay added = co_await state->addSpecialDay(day);
        // An empty id in the returned day means that it was not added.
        taken = !added.id.isEmpty();
    }
    if (!self)
        co_return;
    // Lifted before the refusal check, so that the save button works again when the sheet stays
    // open.
    m_saving = false;
    // Its list refused it (the state says so): the sheet stays with what was typed. An edit of a day gone
    // meanwhile has nothing left to stay for.
    if (!taken && state && (!m_existing || state->specialDayById(m_existing->id)))
        co_return;
    if (sheet)
        sheet->closeWith(true);
}

QCoro::Task<void> showSpecialDayEditor(QWidget* context, AppState& state, std::optional<SpecialDay> existing,
                                       std::optional<SpecialDayKind> initialKind)
{
    // The record and the kind are copied into the builder, but the state is held by reference and
    // must still exist when the sheet builds its content.
    const AppSheet::Builder build = [&state, existing, initialKind](AppSheet& sheet) -> QWidget* {
        return new SpecialDayEditorForm(state, existing, initialKind, &sheet);
    };
    co_await showAppEditorSheet(context, build);
}
