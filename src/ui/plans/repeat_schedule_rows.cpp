/*
 * Lets the user set how a task repeats: a choice of day, week or month, then weekday chips or a
 * month-day box, then a time row. The constructor builds each row once. A user's pick first
 * changes a member and then calls refresh(), which writes the members back into the controls. The
 * members are the source of truth, so the value getters answer from them and not from what a
 * control shows. refresh() touches every row and must not run before they all exist.
 */
#include "repeat_schedule_rows.h"

#include "kit/controls/flow_layout.h"
#include "kit/controls/segmented_choice.h"
#include "kit/controls/wheel_time_picker.h"
#include "kit/icons/today_icons.h"
#include "models/routine.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// `value` is an out parameter: the label is created empty, belongs to the row, and is filled later
// by the caller.
QPushButton* pickerRow(const QString& title, QLabel*& value, QWidget* parent)
{
    auto* row = new QPushButton(parent);
    row->setProperty("variant", QStringLiteral("outlined"));
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(48);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 6, 14, 6);
    layout->setSpacing(10);
    auto* icon = new QLabel(row);
    icon->setObjectName(QStringLiteral("rowIcon"));
    icon->setFixedSize(20, 20);
    auto* text = new QLabel(title, row);
    value = new QLabel(row);
    // Mouse events pass through the labels to the button beneath, so the whole row reacts as one
    // button.
    for (QLabel* label : {icon, text, value})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(icon);
    layout->addWidget(text);
    layout->addStretch(1);
    layout->addWidget(value);
    return row;
}

RepeatScheduleRows::RepeatScheduleRows(RecurrenceType recurrence, const QList<int>& weekdays, int monthDay,
                                       QTime time, const std::pair<QString, QString>& monthWords, QWidget* parent)
    : QWidget(parent), m_recurrence(recurrence), m_monthDay(monthDay), m_time(time)
{
    // Duplicates are dropped, so {1, 3, 1} becomes {1, 3}. The chip handler counts entries to see
    // whether a day is the last one; with {1, 1} it would count two, remove both and leave no day.
    for (int weekday : weekdays) {
        if (!m_weekdays.contains(weekday))
            m_weekdays.append(weekday);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_recurrenceChoice =
        new SegmentedChoice({QStringLiteral("每天"), QStringLiteral("每周"), QStringLiteral("每月")}, false, this);
    column->addWidget(m_recurrenceChoice);
    connect(m_recurrenceChoice, &SegmentedChoice::picked, this, [this](int index) {
        // The index follows the label order given to SegmentedChoice above. refresh() holds the
        // reverse mapping, so labels and both mappings must change together.
        m_recurrence = index == 0 ? RecurrenceType::daily : index == 1 ? RecurrenceType::weekly : RecurrenceType::monthly;
        refresh();
    });
    buildWeekdayRow();
    column->addWidget(m_weekdayRow);
    buildMonthRow(monthWords);
    column->addWidget(m_monthRow);

    m_timeRow = pickerRow(QStringLiteral("时间"), m_timeValue, this);
    // The returned task can be dropped because a QCoro coroutine runs on without it.
    connect(m_timeRow, &QPushButton::clicked, this, [this] { (void)pickTime(); });
    column->addWidget(m_timeRow);

    connect(&ThemeController::instance(), &ThemeController::changed, this, &RepeatScheduleRows::refresh);
    refresh();
}

void RepeatScheduleRows::buildWeekdayRow()
{
    m_weekdayRow = new QWidget(this);
    auto* flow = new FlowLayout(m_weekdayRow, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        auto* chip = new QPushButton(weekdayName(weekday), m_weekdayRow);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, weekday] {
            // A weekly task keeps at least one day: taking away the last one puts it straight back.
            if (!m_weekdays.contains(weekday))
                m_weekdays.append(weekday);
            else if (m_weekdays.size() > 1)
                m_weekdays.removeAll(weekday);
            // Also needed when the list did not change: the click has already unchecked the last
            // chosen chip, and refresh() checks it again from m_weekdays.
            refresh();
        });
        flow->addWidget(chip);
        m_weekdayChips.append(chip);
    }
}

void RepeatScheduleRows::buildMonthRow(const std::pair<QString, QString>& words)
{
    m_monthRow = new QWidget(this);
    auto* month = new QHBoxLayout(m_monthRow);
    month->setContentsMargins(0, 0, 0, 0);
    month->setSpacing(8);
    m_monthDayBox = new QComboBox(m_monthRow);
    // Day d sits at index d - 1, which refresh() relies on when it selects by index.
    for (int day = 1; day <= 31; ++day)
        m_monthDayBox->addItem(QString::number(day), day);
    month->addWidget(new QLabel(words.first, m_monthRow));
    month->addWidget(m_monthDayBox);
    month->addWidget(new QLabel(words.second, m_monthRow));
    month->addStretch(1);
    // activated fires for a user's choice and not for setCurrentIndex(), so the clamped day that
    // refresh() shows is never written back to m_monthDay.
    connect(m_monthDayBox, &QComboBox::activated, this, [this](int index) {
        const QVariant day = m_monthDayBox->itemData(index);
        m_monthDay = day.isValid() ? day.toInt() : 1;
        refresh();
    });
}

QPushButton* RepeatScheduleRows::weekdayChip(int weekday) const
{
    // Weekdays count from 1 and the list from 0; 0 or 8 gives null.
    return weekday >= 1 && weekday <= m_weekdayChips.size() ? m_weekdayChips.at(weekday - 1) : nullptr;
}

void RepeatScheduleRows::setWeekdays(const QList<int>& weekdays)
{
    m_weekdays = weekdays;
    refresh();
}

void RepeatScheduleRows::setTime(QTime time)
{
    if (!time.isValid())
        return;
    // Seconds are cut off: 08:30:45 becomes 08:30:00.
    m_time = QTime(time.hour(), time.minute());
    refresh();
}

void RepeatScheduleRows::refresh()
{
    const AppThemeData& theme = currentTheme();
    m_recurrenceChoice->setCurrent(m_recurrence == RecurrenceType::daily    ? 0
                                   : m_recurrence == RecurrenceType::weekly ? 1
                                                                            : 2);
    m_weekdayRow->setVisible(m_recurrence == RecurrenceType::weekly);
    for (int weekday = 1; weekday <= 7; ++weekday)
        m_weekdayChips.at(weekday - 1)->setChecked(m_weekdays.contains(weekday));
    m_monthRow->setVisible(m_recurrence == RecurrenceType::monthly);
    // A month day of 0 selects index 0 (day 1) and 40 selects index 30 (day 31); m_monthDay itself
    // stays as it was.
    m_monthDayBox->setCurrentIndex(std::clamp(m_monthDay, 1, 31) - 1);
    m_timeValue->setText(QLocale().toString(m_time, QLocale::ShortFormat));
    m_timeValue->setFont(AppTextRoles::bodyStrong(theme.text).font());
    // The icon's colour is baked into the pixmap, so it is drawn anew after a theme change. The
    // lookup depends on the object name set in pickerRow().
    m_timeRow->findChild<QLabel*>(QStringLiteral("rowIcon"))
        ->setPixmap(TodayIcons::icon(TodayIcon::clock, theme.scheme.onSurfaceVariant).pixmap(20, 20));
}

QCoro::Task<void> RepeatScheduleRows::pickTime()
{
    // The widget may be destroyed while the picker is open, so `this` must not be used after the
    // wait without this check. A cancelled picker leaves the time alone.
    QPointer<RepeatScheduleRows> self(this);
    const QTime initial = m_time;
    const std::optional<QTime> picked = co_await showWheelTimePicker(this, initial, QStringLiteral("时间"));
    if (self && picked)
        self->setTime(*picked);
}
