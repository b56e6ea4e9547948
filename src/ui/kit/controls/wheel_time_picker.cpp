/*
 * Lets the user choose a time of day on two wheels in a sheet and returns it through a coroutine.
 * Each settled wheel rebuilds m_selection from both values; confirming closes the sheet with it,
 * and cancelling dismisses the sheet. showWheelTimePicker waits for that outcome and turns it into
 * an optional time.
 */
#include "wheel_time_picker.h"

#include "kit/sheets/overlay_result.h"
#include "theme/theme_controller.h"
#include "wheel_column.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

// Seconds are dropped, so 14:35:50 starts as 14:35; an invalid time starts as 00:00.
WheelTimePicker::WheelTimePicker(AppSheet& sheet, QTime initial, const QString& title)
    : m_selection(initial.isValid() ? QTime(initial.hour(), initial.minute()) : QTime(0, 0))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(4);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setProperty("variant", QStringLiteral("text"));
    auto* titleLabel = new QLabel(title, this);
    titleLabel->setWordWrap(true);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
    // The title's own width is ignored, so a long one wraps in the space between the buttons and
    // does not widen the sheet.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_confirm = new QPushButton(QStringLiteral("确定"), this);
    m_confirm->setProperty("size", QStringLiteral("compact"));
    header->addWidget(m_cancel, 0, Qt::AlignVCenter);
    header->addWidget(titleLabel, 1);
    header->addWidget(m_confirm, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_wheelBox = new QWidget(this);
    m_wheelBox->setFixedHeight(180);
    auto* wheels = new QHBoxLayout(m_wheelBox);
    wheels->setContentsMargins(0, 0, 0, 0);
    wheels->setSpacing(0);
    m_hours = new WheelColumn(24, m_wheelBox);
    m_minutes = new WheelColumn(60, m_wheelBox);
    // Both wheels are set before valueChanged is connected. Otherwise setting the hour of 14:35
    // would rebuild m_selection with the minute wheel still at 0, and the 35 would be lost before
    // the next line reads it.
    m_hours->setValue(m_selection.hour());
    m_minutes->setValue(m_selection.minute());
    auto* colon = new QLabel(QStringLiteral(":"), m_wheelBox);
    colon->setStyleSheet(QStringLiteral("font-size: 21px; font-weight: 600;"));
    wheels->addStretch(1);
    wheels->addWidget(m_hours, 2);
    wheels->addWidget(colon, 0, Qt::AlignCenter);
    wheels->addWidget(m_minutes, 2);
    wheels->addStretch(1);
    column->addWidget(m_wheelBox);
    m_wheelBox->installEventFilter(this);

    // A wheel reports its value on coming to rest, so m_selection does not follow it while it
    // turns.
    const auto update = [this] { m_selection = QTime(m_hours->value(), m_minutes->value()); };
    connect(m_hours, &WheelColumn::valueChanged, this, update);
    connect(m_minutes, &WheelColumn::valueChanged, this, update);
    connect(m_cancel, &QPushButton::clicked, &sheet, &ModalOverlay::dismiss);
    connect(m_confirm, &QPushButton::clicked, &sheet, [this, &sheet] { sheet.closeWith(m_selection); });
}

void WheelTimePicker::paintEvent(QPaintEvent*)
{
    // The band behind the selected row of both wheels.
    const AppThemeData& t = currentTheme();
    const QRect box = m_wheelBox->geometry();
    // For an even height QRect::center lies one pixel above the true middle, which the + 1 makes
    // up. A box from y = 50, 180 high, has its centre at 139; the band starts at 139 - 18 + 1 =
    // 122, just where the wheels draw their middle row.
    const QRectF band(box.left() + 8, box.center().y() - WheelColumn::kItemHeight / 2.0 + 1, box.width() - 16,
                      WheelColumn::kItemHeight);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(t.scheme.onSurface, 0.07));
    p.drawRoundedRect(band, 8, 8);
}

QCoro::Task<std::optional<QTime>> showWheelTimePicker(QWidget* context, QTime initial, const QString& title)
{
    auto* sheet = new AppSheet(context, [&](AppSheet& s) { return new WheelTimePicker(s, initial, title); });
    const std::optional<QVariant> result = co_await overlayResult(sheet);
    // No result is kept apart from 00:00, which is a valid choice.
    if (!result)
        co_return std::nullopt;
    co_return result->toTime();
}
