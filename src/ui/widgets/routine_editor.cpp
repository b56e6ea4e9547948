/*
 * Form for adding or changing a routine, shown in a sheet. The schedule, lead and quadrant
 * controls write a pick into a member and call refresh(), which sets the controls from the members
 * again; the title is read from its field when saving. _save() checks the title, hands AppState a
 * new routine or a changed copy, and closes the sheet. The rows and chips have to be built before
 * the first refresh(), which reads them.
 */
#include "routine_editor.h"

#include "app_sheet.h"
#include "flow_layout.h"
#include "screens/auth_form_widgets.h"
#include "state/app_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "today_icons.h"
#include "utils/clock.h"
#include "utils/ids.h"
#include "wheel_time_picker.h"
#include "wish_tag.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct QuadrantChoice {
    Quadrant quadrant;
    const char16_t* label;
    quint32 dot;
};

// The order matters: refresh() and quadrantChip() pair entry i with chip i, and the chips are
// created in this order.
constexpr std::array<QuadrantChoice, 4> kQuadrants{{
    {Quadrant::importantUrgent, u"重要·紧急", 0xFFE5484D},
    {Quadrant::importantNotUrgent, u"重要·不急", 0xFF3E63DD},
    {Quadrant::notImportantUrgent, u"不重要·紧急", 0xFFF5A623},
    {Quadrant::notImportantNotUrgent, u"不重要·不急", 0xFF8B8D98},
}};

QLabel* caption(const QString& text, QWidget* parent)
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

QIcon dotIcon(quint32 argb)
{
    QPixmap pixmap(20, 20);
    // With a ratio of 2 the 20 pixels make a 10 by 10 canvas in logical units, so the 8-unit dot
    // has a margin of 1 on each side and matches the chips' icon size.
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(argb));
    p.drawEllipse(QRectF(1, 1, 8, 8));
    return QIcon(pixmap);
}

// Position of the type in the segmented choice. The picked handler in buildSchedule() maps the
// other way, so both have to follow the order of its labels.
int recurrenceIndex(RecurrenceType type)
{
    return type == RecurrenceType::daily ? 0 : type == RecurrenceType::weekly ? 1 : 2;
}

} // namespace

// Four values have wording of their own and the rest is given in minutes: 30 becomes 提前30分钟, and
// 180 would read 提前180分钟, not three hours.
QString RoutineEditor::leadLabel(int minutes)
{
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

// Loads the values of an existing routine before any widget is built; without one the members keep
// their defaults. The choice between adding and updating in _save() rests on m_existing as well.
RoutineEditor::RoutineEditor(AppState& state, std::optional<Routine> existing, AppSheet* sheet, QWidget* parent)
    : QWidget(parent), m_state(&state), m_existing(std::move(existing)), m_sheet(sheet)
{
    if (m_existing) {
        m_recurrence = m_existing->recurrenceType;
        m_weekdays.clear();
        // Drops repeated weekdays, so 1, 3, 1 becomes 1, 3. The chip handler counts entries to
        // protect the last day: with 1, 1 it would see two, and removeAll would empty the list.
        for (int weekday : m_existing->weekdays) {
            if (!m_weekdays.contains(weekday))
                m_weekdays.append(weekday);
        }
        m_monthDay = m_existing->monthDay;
        m_time = QTime(m_existing->hour, m_existing->minute);
        // An hour above 23 or a minute above 59 makes the QTime invalid; 09:00 replaces it.
        if (!m_time.isValid())
            m_time = QTime(9, 0);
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

    m_title = new QLineEdit(m_existing ? m_existing->title : QString(), this);
    m_title->setObjectName(QStringLiteral("routineTitle"));
    m_title->setPlaceholderText(QStringLiteral("例行事项名称"));
    column->addWidget(m_title);
    m_titleError = new QLabel(this);
    m_titleError->setObjectName(QStringLiteral("fieldError"));
    m_titleError->hide();
    column->addWidget(m_titleError);
    // Typing takes away the error of a failed save. Without an error there is nothing to update,
    // so ordinary key presses skip refresh().
    connect(m_title, &QLineEdit::textChanged, this, [this] {
        if (m_error.isEmpty())
            return;
        m_error.clear();
        refresh();
    });

    buildSchedule(column);
    buildChips(column);

    m_save = new QPushButton(m_existing ? QStringLiteral("保存") : QStringLiteral("添加"), this);
    m_save->setObjectName(QStringLiteral("routineSave"));
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setMinimumHeight(44);
    column->addSpacing(6);
    column->addWidget(m_save);
    connect(m_save, &QPushButton::clicked, this, &RoutineEditor::_save);

    // The error colour, the clock icon and the time's font come from the theme inside refresh(),
    // so a theme change has to run it again.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &RoutineEditor::refresh);
    refresh();
    // Focus waits until control returns to the event loop, after the code now building the form is
    // done. With the field as the timer's context, the call is dropped if the field is gone by
    // then.
    if (!m_existing)
        QTimer::singleShot(0, m_title, [title = m_title] { title->setFocus(Qt::OtherFocusReason); });
}

// Builds the weekday and month rows whatever the recurrence is; refresh() shows the one that fits.
// Picks in a hidden row therefore survive a switch to another recurrence and back.
void RoutineEditor::buildSchedule(QVBoxLayout* column)
{
    column->addWidget(caption(QStringLiteral("重复"), this));
    m_recurrenceChoice =
        new SegmentedChoice({QStringLiteral("每天"), QStringLiteral("每周"), QStringLiteral("每月")}, false, this);
    column->addWidget(m_recurrenceChoice);
    connect(m_recurrenceChoice, &SegmentedChoice::picked, this, [this](int index) {
        m_recurrence = index == 0 ? RecurrenceType::daily : index == 1 ? RecurrenceType::weekly : RecurrenceType::monthly;
        refresh();
    });

    m_weekdayRow = new QWidget(this);
    auto* weekdays = new FlowLayout(m_weekdayRow, 8, 8);
    weekdays->setContentsMargins(0, 0, 0, 0);
    // Weekday w gets the chip at index w - 1, which weekdayChip() and refresh() count on.
    for (int weekday = 1; weekday <= 7; ++weekday) {
        QPushButton* button = chip(weekdayName(weekday), m_weekdayRow);
        connect(button, &QPushButton::clicked, this, [this, weekday] {
            // A weekly routine keeps at least one day: taking away the last one puts it straight back.
            if (m_weekdays.contains(weekday)) {
                if (m_weekdays.size() > 1)
                    m_weekdays.removeAll(weekday);
            } else {
                m_weekdays.append(weekday);
            }
            // Needed even when the list stays the same: the click has already unchecked the last
            // day's chip, and this checks it again.
            refresh();
        });
        weekdays->addWidget(button);
        m_weekdayChips.append(button);
    }
    column->addWidget(m_weekdayRow);

    m_monthRow = new QWidget(this);
    auto* month = new QHBoxLayout(m_monthRow);
    month->setContentsMargins(0, 0, 0, 0);
    month->setSpacing(8);
    m_monthDayBox = new QComboBox(m_monthRow);
    for (int day = 1; day <= 31; ++day)
        m_monthDayBox->addItem(QString::number(day), day);
    month->addWidget(new QLabel(QStringLiteral("每月第"), m_monthRow));
    month->addWidget(m_monthDayBox);
    month->addWidget(new QLabel(QStringLiteral("天"), m_monthRow));
    month->addStretch(1);
    // activated is sent for a choice by the user, not for setCurrentIndex, so refresh() can set
    // the box without coming back here.
    connect(m_monthDayBox, &QComboBox::activated, this, [this](int index) {
        const QVariant day = m_monthDayBox->itemData(index);
        m_monthDay = day.isValid() ? day.toInt() : 1;
        refresh();
    });
    column->addWidget(m_monthRow);

    m_timeRow = new QPushButton(this);
    m_timeRow->setObjectName(QStringLiteral("routineTime"));
    m_timeRow->setProperty("variant", QStringLiteral("outlined"));
    m_timeRow->setCursor(Qt::PointingHandCursor);
    m_timeRow->setMinimumHeight(48);
    auto* row = new QHBoxLayout(m_timeRow);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(10);
    auto* icon = new QLabel(m_timeRow);
    icon->setObjectName(QStringLiteral("rowIcon"));
    icon->setFixedSize(20, 20);
    auto* text = new QLabel(QStringLiteral("时间"), m_timeRow);
    m_timeValue = new QLabel(m_timeRow);
    // The labels let mouse events through, so a click on the icon or text still presses the
    // button.
    for (QLabel* label : {icon, text, m_timeValue}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label);
    }
    // The loop has placed icon, text and value at 0, 1 and 2; a stretch put in at 2 pushes the
    // value to the right edge.
    row->insertStretch(2, 1);
    // The task runs on by itself; pickTime() copes with the editor going away meanwhile.
    connect(m_timeRow, &QPushButton::clicked, this, [this] { (void)pickTime(); });
    column->addWidget(m_timeRow);
}

void RoutineEditor::buildChips(QVBoxLayout* column)
{
    column->addWidget(caption(QStringLiteral("提前提醒"), this));
    auto* leads = new QWidget(this);
    auto* leadFlow = new FlowLayout(leads, 8, 8);
    leadFlow->setContentsMargins(0, 0, 0, 0);
    // Chips follow the order of kLeadMinutes, since leadChip() and refresh() find them by
    // position.
    for (int minutes : kLeadMinutes) {
        QPushButton* button = chip(leadLabel(minutes), leads);
        connect(button, &QPushButton::clicked, this, [this, minutes] {
            m_lead = minutes;
            // Makes the checkable chips act as one exclusive group: it unchecks the former lead,
            // and checks the current one again if that was the chip clicked.
            refresh();
        });
        leadFlow->addWidget(button);
        m_leadChips.append(button);
    }
    column->addWidget(leads);

    column->addWidget(caption(QStringLiteral("默认象限"), this));
    auto* quadrants = new QWidget(this);
    auto* quadrantFlow = new FlowLayout(quadrants, 8, 8);
    quadrantFlow->setContentsMargins(0, 0, 0, 0);
    for (const QuadrantChoice& choice : kQuadrants) {
        QPushButton* button = chip(QString::fromUtf16(choice.label), quadrants);
        button->setIcon(dotIcon(choice.dot));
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

// Accepts 1 to 7, so 3 gives the chip at index 2; other numbers give null.
QPushButton* RoutineEditor::weekdayChip(int weekday) const
{
    return weekday >= 1 && weekday <= m_weekdayChips.size() ? m_weekdayChips.at(weekday - 1) : nullptr;
}

// Looks the lead up in kLeadMinutes and takes the chip at the same position, or null for a lead
// that isn't offered.
QPushButton* RoutineEditor::leadChip(int minutes) const
{
    for (qsizetype i = 0; i < qsizetype(kLeadMinutes.size()); ++i) {
        if (kLeadMinutes.at(size_t(i)) == minutes)
            return m_leadChips.value(i);
    }
    return nullptr;
}

QPushButton* RoutineEditor::quadrantChip(Quadrant quadrant) const
{
    for (qsizetype i = 0; i < qsizetype(kQuadrants.size()); ++i) {
        if (kQuadrants.at(size_t(i)).quadrant == quadrant)
            return m_quadrantChips.value(i);
    }
    return nullptr;
}

// Keeps hours and minutes and drops seconds; an invalid time leaves the present one in place.
void RoutineEditor::setTime(QTime time)
{
    if (!time.isValid())
        return;
    m_time = QTime(time.hour(), time.minute());
    refresh();
}

// Brings the widgets in line with the members and changes none of the members, so handlers can
// call it after any pick, whatever was changed.
void RoutineEditor::refresh()
{
    const AppThemeData& theme = currentTheme();
    m_titleError->setText(m_error);
    m_titleError->setVisible(!m_error.isEmpty());
    m_titleError->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.error.name()));

    m_recurrenceChoice->setCurrent(recurrenceIndex(m_recurrence));
    m_weekdayRow->setVisible(m_recurrence == RecurrenceType::weekly);
    for (int weekday = 1; weekday <= 7; ++weekday)
        m_weekdayChips.at(weekday - 1)->setChecked(m_weekdays.contains(weekday));
    m_monthRow->setVisible(m_recurrence == RecurrenceType::monthly);
    // Day 1 sits at index 0, so 15 selects index 14. The clamp keeps the index within the 31
    // items: a stored 40 shows as 31.
    m_monthDayBox->setCurrentIndex(std::clamp(m_monthDay, 1, 31) - 1);
    m_timeValue->setText(QLocale().toString(m_time, QLocale::ShortFormat));
    m_timeValue->setFont(AppTextRoles::bodyStrong(theme.text).font());
    // Found by the object name given in buildSchedule(), as the icon has no member of its own.
    // Both names have to stay the same, or findChild returns null.
    m_timeRow->findChild<QLabel*>(QStringLiteral("rowIcon"))
        ->setPixmap(TodayIcons::icon(TodayIcon::clock, theme.scheme.onSurfaceVariant).pixmap(20, 20));
    // A loaded lead that isn't among the offered ones leaves the chips unchecked; m_lead still
    // holds it, and _save() writes it back unless another is picked.
    for (qsizetype i = 0; i < m_leadChips.size(); ++i)
        m_leadChips.at(i)->setChecked(kLeadMinutes.at(size_t(i)) == m_lead);
    for (qsizetype i = 0; i < m_quadrantChips.size(); ++i)
        m_quadrantChips.at(i)->setChecked(kQuadrants.at(size_t(i)).quadrant == m_quadrant);
}

// Stores the weekdays and the month day for every recurrence, so a daily routine also carries the
// picks of the two hidden rows.
void RoutineEditor::_save()
{
    const QString title = m_title->text().trimmed();
    // The title is trimmed first, so one made of spaces is refused as well. The form stays open
    // with the error shown.
    if (title.isEmpty()) {
        m_error = QStringLiteral("请输入例行名称");
        refresh();
        return;
    }
    if (!m_state)
        return;
    if (!m_existing) {
        Routine routine(newUuidV4(), title, m_recurrence, m_weekdays, m_time.hour(), m_time.minute(), clockNow());
        routine.monthDay = m_monthDay;
        routine.advanceMinutes = m_lead;
        routine.quadrant = m_quadrant;
        (void)m_state->addRoutine(std::move(routine));
    } else {
        // Lists the fields this form edits; copyWith applies them to the routine as it was when
        // the editor opened.
        RoutineChanges changes;
        changes.title = title;
        changes.recurrenceType = m_recurrence;
        changes.weekdays = m_weekdays;
        changes.monthDay = m_monthDay;
        changes.hour = m_time.hour();
        changes.minute = m_time.minute();
        changes.advanceMinutes = m_lead;
        changes.quadrant = m_quadrant;
        (void)m_state->updateRoutine(m_existing->copyWith(changes));
    }
    // Without a sheet the editor stays on screen after saving.
    if (m_sheet)
        m_sheet->closeWith(true);
}

// The editor can be destroyed while the wheel is open, so after the wait nothing is reached except
// through self. A cancelled pick keeps the old time.
QCoro::Task<void> RoutineEditor::pickTime()
{
    QPointer<RoutineEditor> self(this);
    const QTime initial = m_time;
    const std::optional<QTime> picked = co_await showWheelTimePicker(this, initial, QStringLiteral("时间"));
    if (self && picked)
        self->setTime(*picked);
}

QCoro::Task<void> showRoutineEditor(QWidget* context, AppState& state, std::optional<Routine> existing)
{
    QPointer<AppState> guard(&state);
    // Captures the guard and a copy of the routine instead of references, so it doesn't depend on
    // the caller's objects when the sheet runs it. If the state is gone by then, a blank widget
    // takes the editor's place.
    const AppSheet::Builder build = [guard, existing](AppSheet& sheet) -> QWidget* {
        if (!guard)
            return new QWidget;
        return new RoutineEditor(*guard, existing, &sheet);
    };
    (void)co_await showAppEditorSheet(context, build, 0.9);
}
