/*
 * Builds a modal calendar dialog and offers it as a coroutine that yields the chosen date. The
 * constructor lays out the panel and shows the overlay at once. Confirming, activating a day and
 * pick() all end in closeWith with a date, while cancel goes through dismiss; showAppDatePicker
 * awaits that outcome and turns it into a date or none.
 */
#include "date_picker_dialog.h"

#include "overlay_result.h"
#include "theme/theme_controller.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

DatePickerDialog::DatePickerDialog(QWidget* context, QDate initial, QDate first, QDate last, const QString& helpText)
    : ModalOverlay(context, 0.54), m_help(helpText)
{
    // Lets eventFilter take over the painting of the panel.
    panel()->installEventFilter(this);
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(20, 20, 20, 14);
    column->setSpacing(12);
    auto* help = new QLabel(helpText, panel());
    help->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(help);
    m_calendar = new QCalendarWidget(panel());
    m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(false);
    m_calendar->setDateRange(first, last);
    // An initial date outside the range becomes the nearest bound; std::clamp needs first to be no
    // later than last.
    m_calendar->setSelectedDate(std::clamp(initial, first, last));
    m_calendar->setMinimumHeight(280);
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
    // Comes last because panelGeometry reads the panel's layout, which has to be set by then.
    showOverlay();
}

QString DatePickerDialog::helpText() const
{
    return m_help;
}

// Closes as if the user had chosen the date, after moving it into the calendar's range: with a
// range starting on 1 March, 20 February gives 1 March.
void DatePickerDialog::pick(QDate date)
{
    m_calendar->setSelectedDate(std::clamp(date, m_calendar->minimumDate(), m_calendar->maximumDate()));
    closeWith(m_calendar->selectedDate());
}

// Centres the panel, 24 px from each side but held between 240 and 380 wide: an overlay of 360
// gives 312, one of 1000 gives 380.
QRect DatePickerDialog::panelGeometry() const
{
    const int width = std::min(380, std::max(240, this->width() - 48));
    // heightForWidth is -1 when nothing in the layout depends on the width; the size hint stands
    // in then.
    const int height = std::min(this->height() - 32, panel()->layout()->heightForWidth(width) > 0
                                                          ? panel()->layout()->heightForWidth(width)
                                                          : panel()->layout()->sizeHint().height());
    return QRect((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

// Returning true ends the panel's paint event here, so the rounded card is its whole background;
// child widgets still get paint events of their own.
bool DatePickerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel() && event->type() == QEvent::Paint) {
        const AppThemeData& t = currentTheme();
        QPainter p(panel());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.controls.dialogBackground);
        p.drawRoundedRect(QRectF(panel()->rect()), t.tokens.dialogRadius, t.tokens.dialogRadius);
        return true;
    }
    return ModalOverlay::eventFilter(watched, event);
}

QCoro::Task<std::optional<QDate>> showAppDatePicker(QWidget* context, QDate initial, QDate first, QDate last,
                                                     QString helpText)
{
    auto* dialog = new DatePickerDialog(context, initial, first, last, helpText);
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    // A dismissed dialog has no result, and an accepted one that doesn't convert to a date is
    // treated the same way.
    if (!result || !result->canConvert<QDate>())
        co_return std::nullopt;
    co_return result->toDate();
}
