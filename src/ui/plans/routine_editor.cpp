/*
 * Shows the form for a new or existing routine and hands the result to AppState.
 * showRoutineEditor() opens a sheet whose builder creates the RoutineEditor, and the constructor
 * fills it from the routine or from defaults. Lead and quadrant live in m_lead and m_quadrant,
 * which the chips change and refresh() shows; title and schedule stay in their own widgets until
 * _save() reads them. _save() checks the title, waits for the state to add or update the routine,
 * and closes the sheet unless the change was refused and there is still something to correct.
 */
#include "routine_editor.h"

#include "kit/controls/field_error_line.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/length_limit.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/sheet_form_parts.h"
#include "models/record_limits.h"
#include "repeat_schedule_rows.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"
#include "utils/ids.h"
#include "wish_tag.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One quadrant chip: the value it sets, its label, and its dot colour as 0xAARRGGBB.
struct QuadrantChoice {
    Quadrant quadrant;
    const char16_t* label;
    quint32 dot;
};

// The order is that of the chips on screen. m_quadrantChips is filled in the same order, so an
// index into one is an index into the other. Quadrant::unsorted has no entry: a routine with that
// value shows no checked chip and keeps it on saving until a chip is clicked.
constexpr std::array<QuadrantChoice, 4> kQuadrants{{
    {Quadrant::importantUrgent, u"重要·紧急", 0xFFE5484D},
    {Quadrant::importantNotUrgent, u"重要·不急", 0xFF3E63DD},
    {Quadrant::notImportantUrgent, u"不重要·紧急", 0xFFF5A623},
    {Quadrant::notImportantNotUrgent, u"不重要·不急", 0xFF8B8D98},
}};

QLabel* captionRoutineEditor(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setProperty("textRole", QStringLiteral("labelMedium"));
    return label;
}

QPushButton* chip(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("chip"));
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QIcon dotIconRoutineEditor(quint32 argb)
{
    // 20 device pixels at ratio 2 make a 10 by 10 icon in logical units, matching the icon size
    // set in buildChips(). The painter works in those units too, so the circle of 8 starting at 1
    // leaves a margin of 1 on each side.
    QPixmap pixmap(20, 20);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(argb));
    p.drawEllipse(QRectF(1, 1, 8, 8));
    return QIcon(pixmap);
}

} // namespace

QString RoutineEditor::leadLabel(int minutes)
{
    // Whole hours and the full day get their own wording; other values are given in minutes, so 30
    // becomes "提前30分钟".
    switch (minutes) {
    case 0:
        return QStringLiteral("准点");
    case 60:
        return QStringLiteral("提前1小时");
    case 120:
        return QStringLiteral("提前2小时");
    case 1440:
        return QStringLiteral("提前1天");
    default:
        return QStringLiteral("提前%1分钟").arg(minutes);
    }
}

RoutineEditor::RoutineEditor(AppState& state, std::optional<Routine> existing, AppSheet* sheet, QWidget* parent)
    : QWidget(parent), m_state(&state), m_existing(std::move(existing)), m_sheet(sheet)
{
    // Taken over before the chips are built, so that the first refresh() checks the right ones. A
    // lead that is not in kLeadMinutes, such as 10, checks no chip and is saved unchanged unless
    // another is picked.
    if (m_existing) {
        m_lead = m_existing->advanceMinutes;
        m_quadrant = m_existing->quadrant;
    }

    setObjectName(QStringLiteral("routineEditor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(10);

    m_heading = new QLabel(m_existing ? QStringLiteral("编辑例行") : QStringLiteral("新增例行"), this);
    m_heading->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(m_heading);
    m_source = new PlanSourceLine(state, m_existing ? m_existing->planLink : std::nullopt, this);
    column->addWidget(m_source);

    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("routineTitle"));
    m_title->setPlaceholderText(QStringLiteral("例行事项名称"));
    m_title->setAccessibleName(QStringLiteral("例行事项名称"));
    m_title->setMaxLength(RecordLimits::kTitleChars);
    column->addWidget(m_title);
    setBoundedText(m_title, m_existing ? m_existing->title : QString(), RecordLimits::kTitleChars);
    tellLengthLimit(m_title, RecordLimits::kTitleChars);
    m_titleError = new FieldErrorLine(m_title, this);
    column->addWidget(m_titleError);

    column->addWidget(captionRoutineEditor(QStringLiteral("重复"), this));
    // An hour or minute out of range, such as 25:00, makes an invalid QTime. The schedule then
    // starts at 09:00, and a save stores that time.
    const QTime time = m_existing ? QTime(m_existing->hour, m_existing->minute) : QTime(9, 0);
    m_schedule = new RepeatScheduleRows(m_existing ? m_existing->recurrenceType : RecurrenceType::weekly,
                                        m_existing ? m_existing->weekdays : QList<int>{1},
                                        m_existing ? m_existing->monthDay : 1, time.isValid() ? time : QTime(9, 0),
                                        {QStringLiteral("每月第"), QStringLiteral("天")}, this);
    m_schedule->timeRow()->setObjectName(QStringLiteral("routineTime"));
    column->addWidget(m_schedule);
    buildChips(column);

    m_save = new QPushButton(m_existing ? QStringLiteral("保存") : QStringLiteral("添加"), this);
    m_save->setObjectName(QStringLiteral("routineSave"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumHeight(44);
    SheetFormParts::addActions(column, m_sheet, {m_save});
    connect(m_save, &QPushButton::clicked, this, [this] { (void)_save(); });

    connect(&ThemeController::instance(), &ThemeController::changed, this, &RoutineEditor::refresh);
    refresh();
    // Focus waits until control returns to the event loop, after the constructor has finished.
    // With m_title as the timer's context, the call is dropped if the field is destroyed first. An
    // existing routine opens without this focus.
    if (!m_existing)
        QTimer::singleShot(0, m_title, [title = m_title] { title->setFocus(Qt::OtherFocusReason); });
}

void RoutineEditor::buildChips(QVBoxLayout* column)
{
    column->addWidget(captionRoutineEditor(QStringLiteral("提前提醒"), this));
    auto* leads = new QWidget(this);
    auto* leadFlow = new FlowLayout(leads, 8, 8);
    leadFlow->setContentsMargins(0, 0, 0, 0);
    // Chips are appended in the order of kLeadMinutes; leadChip() and refresh() match the two by
    // index.
    for (int minutes : kLeadMinutes) {
        QPushButton* button = chip(leadLabel(minutes), leads);
        connect(button, &QPushButton::clicked, this, [this, minutes] {
            m_lead = minutes;
            // A click toggles a checkable button by itself, so clicking the chosen chip would
            // uncheck it. refresh() sets every chip from m_lead again, which keeps the choice
            // exclusive.
            refresh();
        });
        leadFlow->addWidget(button);
        m_leadChips.append(button);
    }
    column->addWidget(leads);

    column->addWidget(captionRoutineEditor(QStringLiteral("默认象限"), this));
    auto* quadrants = new QWidget(this);
    auto* quadrantFlow = new FlowLayout(quadrants, 8, 8);
    quadrantFlow->setContentsMargins(0, 0, 0, 0);
    for (const QuadrantChoice& choice : kQuadrants) {
        QPushButton* button = chip(QString::fromUtf16(choice.label), quadrants);
        button->setIcon(dotIconRoutineEditor(choice.dot));
        button->setIconSize(QSize(10, 10));
        connect(button, &QPushButton::clicked, this, [this, quadrant = choice.quadrant] {
            m_quadrant = quadrant;
            refresh();
        });
        quadrantFlow->addWidget(button);
        m_quadrantChips.append(button);
    }
    column->addWidget(quadrants);
}

QString RoutineEditor::errorText() const
{
    return m_titleError->fault();
}

QLabel* RoutineEditor::titleError() const
{
    return m_titleError;
}

QPushButton* RoutineEditor::leadChip(int minutes) const
{
    for (qsizetype i = 0; i < qsizetype(kLeadMinutes.size()); ++i) {
        if (kLeadMinutes.at(size_t(i)) == minutes)
            return m_leadChips.value(i);
    }
    // Null for a lead that has no chip, such as 10.
    return nullptr;
}

QPushButton* RoutineEditor::quadrantChip(Quadrant quadrant) const
{
    for (qsizetype i = 0; i < qsizetype(kQuadrants.size()); ++i) {
        if (kQuadrants.at(size_t(i)).quadrant == quadrant)
            return m_quadrantChips.value(i);
    }
    // Null for a quadrant that has no chip, such as Quadrant::unsorted.
    return nullptr;
}

void RoutineEditor::refresh()
{
    for (qsizetype i = 0; i < m_leadChips.size(); ++i)
        m_leadChips.at(i)->setChecked(kLeadMinutes.at(size_t(i)) == m_lead);
    for (qsizetype i = 0; i < m_quadrantChips.size(); ++i)
        m_quadrantChips.at(i)->setChecked(kQuadrants.at(size_t(i)).quadrant == m_quadrant);
}

QCoro::Task<void> RoutineEditor::_save()
{
    const QString title = keptText(m_title).trimmed();
    // The title is trimmed first, so one of spaces alone counts as empty. The fault is shown
    // before anything is sent to the state.
    if (title.isEmpty()) {
        m_titleError->showFault(QStringLiteral("请输入例行名称"));
        co_return;
    }
    // m_saving stays set during the wait below, so a second click cannot add the same routine
    // twice.
    if (!m_state || m_saving)
        co_return;
    const QTime time = m_schedule->time();
    // The sheet, the state or this editor may be destroyed during the wait. These local pointers
    // live in the coroutine and turn null then, whereas a member could not even be read once the
    // editor is gone.
    QPointer<RoutineEditor> self(this);
    QPointer<AppState> state = m_state;
    QPointer<AppSheet> sheet = m_sheet;
    m_saving = true;
    bool taken = false;
    if (!m_existing) {
        Routine routine(newUuidV4(), title, m_schedule->recurrence(), m_schedule->weekdays(), time.hour(),
                        time.minute(), clockNow());
        routine.monthDay = m_schedule->monthDay();
        routine.advanceMinutes = m_lead;
        routine.quadrant = m_quadrant;
        const Routine added = co_await state->addRoutine(std::move(routine));
        // A returned routine with an empty id means that it was not added.
        taken = !added.id.isEmpty();
    } else {
        RoutineChanges changes;
        changes.title = title;
        changes.recurrenceType = m_schedule->recurrence();
        changes.weekdays = m_schedule->weekdays();
        changes.monthDay = m_schedule->monthDay();
        changes.hour = time.hour();
        changes.minute = time.minute();
        changes.advanceMinutes = m_lead;
        changes.quadrant = m_quadrant;
        const Routine changed = m_existing->copyWith(changes);
        taken = co_await state->updateRoutine(changed);
    }
    // Must come before any use of a member, m_saving included.
    if (!self)
        co_return;
    m_saving = false;
    // Its list refused it (the state says so): the sheet stays with what was typed. An edit of a routine gone
    // meanwhile has nothing left to stay for.
    const auto stillThere = [&] {
        const QList<Routine> routines = state->routines();
        return std::any_of(routines.cbegin(), routines.cend(),
                           [this](const Routine& routine) { return routine.id == m_existing->id; });
    };
    // The order of the tests matters: stillThere() reads both `state` and m_existing, so it runs
    // only when both are present. A refused new routine keeps the sheet open, as does a refused
    // edit of a routine still in the list. If the routine or the state is gone, the sheet closes.
    if (!taken && state && (!m_existing || stillThere()))
        co_return;
    if (sheet)
        sheet->closeWith(true);
}

QCoro::Task<void> showRoutineEditor(QWidget* context, AppState& state, std::optional<Routine> existing)
{
    QPointer<AppState> guard(&state);
    // The builder holds its own copies of the guard and the routine, so it does not depend on the
    // caller's objects. If the state is gone when it runs, it returns an empty widget instead of
    // dereferencing null.
    const AppSheet::Builder build = [guard, existing](AppSheet& sheet) -> QWidget* {
        if (!guard)
            return new QWidget;
        return new RoutineEditor(*guard, existing, &sheet);
    };
    (void)co_await showAppEditorSheet(context, build, 0.9);
}
