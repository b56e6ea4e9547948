#include "date_picker_dialog.h"

#include "kit/icons/calendar_icons.h"
#include "overlay_result.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The stock calendar brings the style's own arrows, red weekends and a grey header: it gets the theme's
// colours, type and chevrons instead, as the schedule's month view has them.
void styleCalendar(QCalendarWidget* calendar)
{
    const AppThemeData& t = currentTheme();
    const ColorScheme& s = t.scheme;
    const QString onSurface = s.onSurface.name(QColor::HexArgb);
    calendar->setStyleSheet(
        QStringLiteral("#qt_calendar_navigationbar { background: transparent; }"
                       "QCalendarWidget QToolButton { color: %1; background: transparent; border: none;"
                       " border-radius: 8px; padding: 4px 8px; font-size: %5px; font-weight: 600; }"
                       "QCalendarWidget QToolButton:hover { background: %2; }"
                       "QCalendarWidget QToolButton::menu-indicator { image: none; width: 0; }"
                       "QCalendarWidget QSpinBox { color: %1; background: %2; border: none; border-radius: 6px; }"
                       "QCalendarWidget QMenu { color: %1; background: %6; }"
                       "QCalendarWidget QAbstractItemView { color: %1; background: %8; outline: none;"
                       " selection-background-color: %3; selection-color: %4; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %7; }")
            .arg(onSurface, withAlpha(s.onSurface, 0.08).name(QColor::HexArgb), s.primary.name(QColor::HexArgb),
                 s.onPrimary.name(QColor::HexArgb))
            .arg(int(t.text.titleMedium.size))
            .arg(s.surfaceContainerHigh.name(QColor::HexArgb), withAlpha(s.onSurface, 0.38).name(QColor::HexArgb))
            // The panel's own colour: a see-through day grid is drawn black on the screen.
            .arg(t.controls.dialogBackground.name(QColor::HexArgb)));
    const QColor arrows = s.onSurfaceVariant;
    if (auto* previous = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        previous->setIcon(CalendarIcons::icon(CalendarIcon::chevronLeft, arrows));
        previous->setAccessibleName(QStringLiteral("上个月"));
    }
    if (auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        next->setIcon(CalendarIcons::icon(CalendarIcon::chevronRight, arrows));
        next->setAccessibleName(QStringLiteral("下个月"));
    }
    for (const char* name : {"qt_calendar_prevmonth", "qt_calendar_nextmonth"}) {
        if (auto* button = calendar->findChild<QToolButton*>(QString::fromLatin1(name)))
            button->setIconSize(QSize(20, 20));
    }
    if (auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton")))
        month->setAccessibleName(QStringLiteral("选择月份"));
    if (auto* year = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton")))
        year->setAccessibleName(QStringLiteral("选择年份"));
    // The two halves of the title meet, to read as one 「1996年1月」 (titleYearFirst sizes them to their text).
    calendar->setStyleSheet(calendar->styleSheet() +
                            QStringLiteral("QToolButton#qt_calendar_yearbutton { padding-right: 0; }"
                                           "QToolButton#qt_calendar_monthbutton { padding-left: 0; }"));
    // Weekends like the other days; the weekday names muted, as the month view's header row.
    QTextCharFormat day;
    day.setForeground(s.onSurface);
    for (const Qt::DayOfWeek weekend : {Qt::Saturday, Qt::Sunday})
        calendar->setWeekdayTextFormat(weekend, day);
    QTextCharFormat header;
    header.setForeground(s.onSurfaceVariant);
    header.setFont(t.text.labelMedium.font());
    calendar->setHeaderTextFormat(header);
}

// The padding of the title's halves on their outer sides (the navigation bar's buttons' 8px).
constexpr int kTitleOuterPadding = 8;

// The month's title as the rest of the program writes it, 「1996年1月」: the stock bar puts the month's name
// before the year. The year (with its 年, also while edited) moves in front and the month shows as a number;
// the bar writes the month's name again whenever the page turns.
void titleYearFirst(QCalendarWidget* calendar)
{
    auto* month = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    auto* year = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_yearbutton"));
    auto* yearEdit = calendar->findChild<QSpinBox*>(QStringLiteral("qt_calendar_yearedit"));
    QWidget* bar = calendar->findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"));
    auto* row = bar ? qobject_cast<QBoxLayout*>(bar->layout()) : nullptr;
    if (!month || !year || !yearEdit || !row)
        return;
    yearEdit->setSuffix(QStringLiteral("年"));
    row->removeWidget(year);
    row->removeWidget(yearEdit);
    const int at = row->indexOf(month);
    row->insertWidget(at, yearEdit);
    row->insertWidget(at, year);
    // A tool button leaves a space's width on both sides of its text, which would part the title in two: each
    // half is as wide as its text and its outer padding only.
    const auto fitText = [](QToolButton* button, const QString& text) {
        button->setText(text);
        button->ensurePolished();
        button->setFixedWidth(button->fontMetrics().horizontalAdvance(text) + kTitleOuterPadding);
    };
    const auto retitle = [month, year, yearEdit, fitText](int shownYear, int shownMonth) {
        fitText(year, QString::number(shownYear) + yearEdit->suffix());
        fitText(month, QString::number(shownMonth) + QStringLiteral("月"));
    };
    QObject::connect(calendar, &QCalendarWidget::currentPageChanged, month, retitle);
    // Choosing the shown month or typing the shown year writes the stock text without turning the page.
    const auto again = [calendar, retitle] { retitle(calendar->yearShown(), calendar->monthShown()); };
    if (month->menu())
        QObject::connect(month->menu(), &QMenu::triggered, month, again);
    QObject::connect(yearEdit, &QSpinBox::editingFinished, year, again);
    again();
}

} // namespace

DatePickerDialog::DatePickerDialog(QWidget* context, QDate initial, QDate first, QDate last, const QString& helpText)
    : ModalOverlay(context, 0.54), m_help(helpText)
{
    paintPanelAsDialog();
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(20, 20, 20, 14);
    column->setSpacing(12);
    auto* help = new QLabel(helpText, panel());
    help->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(help);
    m_calendar = new QCalendarWidget(panel());
    m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    // Weeks start on Monday, as in the schedule's month view (the locale alone starts them on Sunday).
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(std::clamp(initial, first, last));
    m_calendar->setMinimumHeight(280);
    styleCalendar(m_calendar);
    titleYearFirst(m_calendar);
    column->addWidget(m_calendar);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("取消"), panel());
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* ok = new QPushButton(QStringLiteral("确定"), panel());
    ok->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &ModalOverlay::dismiss);
    connect(ok, &QPushButton::clicked, this, [this] { closeWith(m_calendar->selectedDate()); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate date) { closeWith(date); });
    showOverlay();
}

QString DatePickerDialog::helpText() const
{
    return m_help;
}

void DatePickerDialog::pick(QDate date)
{
    m_calendar->setSelectedDate(std::clamp(date, m_calendar->minimumDate(), m_calendar->maximumDate()));
    closeWith(m_calendar->selectedDate());
}

QRect DatePickerDialog::panelGeometry() const
{
    const int width = std::min(380, std::max(240, this->width() - 48));
    const int height = std::min(this->height() - 32, panel()->layout()->heightForWidth(width) > 0
                                                         ? panel()->layout()->heightForWidth(width)
                                                         : panel()->layout()->sizeHint().height());
    return centeredPanel(width, height);
}

QCoro::Task<std::optional<QDate>> showAppDatePicker(QWidget* context, QDate initial, QDate first, QDate last,
                                                    QString helpText)
{
    auto* dialog = new DatePickerDialog(context, initial, first, last, helpText);
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    if (!result || !result->canConvert<QDate>())
        co_return std::nullopt;
    co_return result->toDate();
}
