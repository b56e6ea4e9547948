/*
 * Shows a page of days as a month, two weeks or one week and turns input into signals. Two dates
 * drive it: the selected day, and the shown day, which decides the page and title and is kept
 * between firstDay() and lastDay(). Page turns and format changes are applied here and then
 * announced, while taps and drops are just announced, so the receiver must set the selection or
 * move the item. Painting uses a cached pixmap and prepared texts, rebuilt when their GridLook key
 * differs or has been reset.
 */
#include "calendar_view.h"

#include "kit/icons/calendar_icons.h"
#include "state/calendar_day_index.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QDragEnterEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

namespace {

// Fixed to Chinese, so the title and weekday names do not follow the system's language.
const QLocale& chineseCalendarView()
{
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

QDate mondayOf(QDate day)
{
    // Qt numbers the days from Monday, 1, to Sunday, 7: a Wednesday goes back 2 days, a Sunday 6
    // and a Monday none.
    return day.addDays(1 - day.dayOfWeek());
}

QDate clampToRange(QDate day)
{
    return std::clamp(day, CalendarView::firstDay(), CalendarView::lastDay());
}

QDate todayCalendarView()
{
    return clockNow().toLocal().date();
}

QToolButton* chevron(const QString& tooltip, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setFixedSize(36, 36);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

QString CalendarView::formatLabel(CalendarFormat format)
{
    switch (format) {
    case CalendarFormat::month:
        return QStringLiteral("月");
    case CalendarFormat::twoWeeks:
        return QStringLiteral("两周");
    case CalendarFormat::week:
        return QStringLiteral("周");
    }
    return {};
}

CalendarFormat CalendarView::nextFormat(CalendarFormat format)
{
    switch (format) {
    case CalendarFormat::month:
        return CalendarFormat::twoWeeks;
    case CalendarFormat::twoWeeks:
        return CalendarFormat::week;
    case CalendarFormat::week:
        return CalendarFormat::month;
    }
    return CalendarFormat::month;
}

// The selection starts on today as it is, while the shown day is clamped, since paging relies on
// it being in range.
CalendarView::CalendarView(QWidget* parent)
    : QWidget(parent), m_selected(todayCalendarView()), m_shown(clampToRange(todayCalendarView()))
{
    setObjectName(QStringLiteral("scheduleCalendar"));
    setAttribute(Qt::WA_Hover);
    // With a fixed vertical policy the height comes from sizeHint(), so whatever changes the row
    // count or row height has to call updateGeometry().
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_previous = chevron(QStringLiteral("上一页"), this);
    m_next = chevron(QStringLiteral("下一页"), this);
    m_formatButton = new QPushButton(this);
    m_formatButton->setObjectName(QStringLiteral("calendarFormat"));
    m_formatButton->setProperty("variant", QStringLiteral("outlined"));
    m_formatButton->setCursor(Qt::PointingHandCursor);
    m_formatButton->setToolTip(QStringLiteral("切换视图"));
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    connect(m_previous, &QToolButton::clicked, this, &CalendarView::previousPage);
    connect(m_next, &QToolButton::clicked, this, &CalendarView::nextPage);
    connect(m_formatButton, &QPushButton::clicked, this, &CalendarView::cycleFormat);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &CalendarView::restyle);
    // Both calls reach into the child widgets and so must follow their creation.
    restyle();
    refreshHeader();
}

void CalendarView::setSelectedDay(QDate day)
{
    if (day == m_selected)
        return;
    m_selected = day;
    update();
}

void CalendarView::setShownDay(QDate day)
{
    const QDate clamped = clampToRange(day);
    if (clamped == m_shown)
        return;
    // Taken before m_shown changes, as months differ in rows: a 28-day February starting on a
    // Monday fills four, other months five or six. The layout is asked for a new height only when
    // the number differs.
    const int rows = rowCount();
    m_shown = clamped;
    refreshHeader();
    if (rowCount() != rows)
        updateGeometry();
    update();
}

// Emits nothing, so callers can set the format without hearing back from it; applyFormat() is the
// variant that announces the change.
void CalendarView::setFormat(CalendarFormat format)
{
    if (format == m_format)
        return;
    m_format = format;
    refreshHeader();
    updateGeometry();
    update();
}

void CalendarView::setDayIndex(const CalendarDayIndex* index)
{
    m_index = index;
    // The key knows nothing of the items, so without this reset the old markers would stay on
    // screen. Changed items show up after setting the index again, even if it is the same one.
    m_gridLook.reset();
    update();
}

QDate CalendarView::pageStart() const
{
    // The month page starts on the Monday on or before the first: for May 2024, whose first is a
    // Wednesday, that is 29 April.
    if (m_format == CalendarFormat::month)
        return mondayOf(QDate(m_shown.year(), m_shown.month(), 1));
    return mondayOf(m_shown);
}

QList<QDate> CalendarView::pageDays() const
{
    const QDate start = pageStart();
    int count = 7;
    if (m_format == CalendarFormat::twoWeeks) {
        count = 14;
    } else if (m_format == CalendarFormat::month) {
        const QDate last(m_shown.year(), m_shown.month(), m_shown.daysInMonth());
        // Extends the page to the Sunday that ends the month's last week. 31 May 2024 is a Friday,
        // so 7 - 5 = 2 days are added; 29 April to 2 June is 34 days apart, plus one makes 35
        // cells or five rows.
        count = int(start.daysTo(last.addDays(7 - last.dayOfWeek()))) + 1;
    }
    QList<QDate> days;
    days.reserve(count);
    for (int i = 0; i < count; ++i)
        days.append(start.addDays(i));
    return days;
}

QString CalendarView::title() const
{
    return chineseCalendarView().toString(m_shown, QStringLiteral("yyyy年M月"));
}

QRectF CalendarView::cellRect(QDate day) const
{
    const qint64 offset = pageStart().daysTo(day);
    const qsizetype count = pageDays().size();
    // A day before or after the page gets an empty rectangle. For the others the offset gives the
    // cell: offset 9 is row 1, column 2.
    if (offset < 0 || offset >= count)
        return {};
    const double cellWidth = (width() - 2.0 * kSidePadding) / 7;
    const int row = int(offset / 7);
    const int column = int(offset % 7);
    return {kSidePadding + column * cellWidth, double(kHeaderHeight + kWeekdayHeight + row * m_rowHeight), cellWidth,
            double(m_rowHeight)};
}

QDate CalendarView::dayAt(QPoint pos) const
{
    const int top = kHeaderHeight + kWeekdayHeight;
    // Tested before dividing, because integer division rounds towards zero and a point just above
    // the grid would otherwise land in the first row.
    if (pos.y() < top || pos.x() < kSidePadding || pos.x() >= width() - kSidePadding)
        return {};
    const int row = (pos.y() - top) / m_rowHeight;
    if (row >= rowCount())
        return {};
    const double cellWidth = (width() - 2.0 * kSidePadding) / 7;
    // Keeps a rounding error at the right edge from producing an eighth column, which would be the
    // next week's Monday.
    const int column = std::min(6, int((pos.x() - kSidePadding) / cellWidth));
    return pageStart().addDays(row * 7 + column);
}

bool CalendarView::isOutside(QDate day) const
{
    return day.month() != m_shown.month() || day.year() != m_shown.year();
}

// The order decides: a selected day or today keeps that style even when it belongs to another
// month. paintCellShapes() and cellNumber() apply the same precedence.
CalendarView::CellStyle CalendarView::cellStyle(QDate day) const
{
    if (day == m_selected)
        return CellStyle::selected;
    if (day == todayCalendarView())
        return CellStyle::today;
    return isOutside(day) ? CellStyle::outside : CellStyle::plain;
}

bool CalendarView::isDropTarget(QDate day) const
{
    if (!day.isValid() || day < firstDay() || day > lastDay())
        return false;
    // Outside is measured against the shown day's month in every format, so on a week that spans
    // two months the other month's days refuse drops unless selected or today.
    return cellStyle(day) != CellStyle::outside;
}

DayMarkers CalendarView::markersOf(QDate day) const
{
    // Without an index the days are drawn with no markers at all.
    if (!m_index)
        return DayMarkers(QList<const Item*>(), false);
    return DayMarkers(m_index->scheduledRefs(day), m_index->hasDeadlineRing(day));
}

QDate CalendarView::turnedPage(int direction) const
{
    switch (m_format) {
    case CalendarFormat::month:
        // Counts from the first of the month, so the result is the first of the neighbouring month
        // whatever day was shown.
        return QDate(m_shown.year(), m_shown.month(), 1).addMonths(direction);
    case CalendarFormat::twoWeeks:
        return m_shown.addDays(14 * direction);
    case CalendarFormat::week:
        return m_shown.addDays(7 * direction);
    }
    return m_shown;
}

void CalendarView::turnPage(int direction)
{
    const QDate target = turnedPage(direction);
    const bool month = m_format == CalendarFormat::month;
    const QDate pageFirst = month ? QDate(target.year(), target.month(), 1) : mondayOf(target);
    const QDate pageLast = month ? QDate(target.year(), target.month(), target.daysInMonth()) : pageFirst.addDays(6);
    // No page lies wholly outside the range.
    if (pageLast < firstDay() || pageFirst > lastDay())
        return;
    // A page can overlap the range while its target day lies before firstDay() or after lastDay().
    // The day is then pulled to the limit instead of refusing the turn.
    const QDate clamped = clampToRange(target);
    if (clamped == m_shown)
        return;
    setShownDay(clamped);
    // Emitted after the page has changed, so a receiver that asks for the title or the page's days
    // gets the new ones.
    emit pageChanged(m_shown);
}

void CalendarView::previousPage()
{
    turnPage(-1);
}

void CalendarView::nextPage()
{
    turnPage(1);
}

void CalendarView::cycleFormat()
{
    applyFormat(nextFormat(m_format));
}

// The path for the user's own changes, from the format button and vertical swipes: it sets the
// format and then emits the signal.
void CalendarView::applyFormat(CalendarFormat format)
{
    if (format == m_format)
        return;
    setFormat(format);
    emit formatChanged(format);
}

void CalendarView::tapDay(QDate day)
{
    if (!day.isValid() || day < firstDay() || day > lastDay())
        return;
    QDate shown = day;
    // A tap on a neighbouring month's day must not turn the month page, so the shown day stays
    // inside the month: with May 2024 shown, 2 June reports 31 May and 30 April reports 1 May. In
    // the week formats the tapped day itself becomes the shown one.
    if (m_format == CalendarFormat::month && isOutside(day)) {
        const QDate first(m_shown.year(), m_shown.month(), 1);
        shown = day < first ? first : QDate(m_shown.year(), m_shown.month(), m_shown.daysInMonth());
    }
    emit dayTapped(day, shown);
}

void CalendarView::refreshHeader()
{
    m_title->setText(title());
    m_formatButton->setText(formatLabel(m_format));
    m_formatButton->setAccessibleName(QStringLiteral("视图：") + formatLabel(m_format));
}

void CalendarView::restyle()
{
    const AppThemeData& theme = currentTheme();
    m_previous->setIcon(CalendarIcons::icon(CalendarIcon::chevronLeft, theme.scheme.onSurface));
    m_next->setIcon(CalendarIcons::icon(CalendarIcon::chevronRight, theme.scheme.onSurface));
    m_title->setFont(theme.text.titleMedium.font());
    m_formatButton->setStyleSheet(QStringLiteral("QPushButton { padding: 2px 12px; font-size: 12px; min-height: 24px;"
                                                 " border-radius: %1px; }")
                                      .arg(int(AppShapes::of(theme).sm)));
    // The theme is not part of the key, so the cached page has to be discarded by hand for new
    // colours and fonts to appear.
    m_gridLook.reset();
    update();
}

void CalendarView::setRowHeight(int height)
{
    height = std::clamp(height, int(kMinRowHeight), int(kRowHeight));
    if (height == m_rowHeight)
        return;
    m_rowHeight = height;
    // The key holds the widget's size but not the row height, and the rows can change before the
    // size does.
    m_gridLook.reset();
    updateGeometry();
    update();
}

// Takes the row height as an argument, so a height can be worked out for the current page without
// applying it.
int CalendarView::heightWithRows(int rowHeight) const
{
    return kHeaderHeight + kWeekdayHeight + rowCount() * rowHeight + kBottomPadding;
}

QSize CalendarView::sizeHint() const
{
    return {360, heightWithRows(m_rowHeight)};
}

QSize CalendarView::minimumSizeHint() const
{
    return {280, sizeHint().height()};
}

void CalendarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int mid = kHeaderHeight / 2;
    m_previous->move(4, mid - m_previous->height() / 2);
    m_next->move(width() - 4 - m_next->width(), mid - m_next->height() / 2);
    const QSize formatSize = m_formatButton->sizeHint();
    m_formatButton->setGeometry(m_next->x() - 6 - formatSize.width(), mid - formatSize.height() / 2, formatSize.width(),
                                formatSize.height());
    // The space taken by the right-hand buttons is left free on both sides, which centres the
    // title on the widget. At width 360 with a 60 wide format button: next sits at 320, format at
    // 254, so side is 110 and the title gets 140.
    const int side = width() - m_formatButton->x() + 4;
    m_title->setGeometry(side, 0, std::max(0, width() - 2 * side), kHeaderHeight);
}

void CalendarView::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    const QDate now = todayCalendarView();
    const qreal ratio = devicePixelRatioF();
    // Holds the inputs of the cached drawing that can change without a reset. Today's date is
    // among them, so the first paint after midnight moves the highlight.
    const GridLook look{size(), ratio, m_selected, m_shown, now, m_format, m_dragOver};
    if (m_gridLook != look) {
        const QList<QDate> days = pageDays();
        // The pixmap is sized in device pixels, 360 by 400 becoming 540 by 600 at a ratio of 1.5.
        // Setting the ratio before painting lets the code below keep using the widget's own
        // coordinates.
        m_grid = QPixmap((QSizeF(size()) * ratio).toSize());
        m_grid.setDevicePixelRatio(ratio);
        m_grid.fill(Qt::transparent);
        QPainter shapes(&m_grid);
        shapes.setRenderHint(QPainter::Antialiasing);
        for (const QDate& day : days)
            paintCellShapes(shapes, day, now);
        m_texts.clear();
        m_texts.reserve(size_t(7 + days.size()));
        const double cellWidth = (width() - 2.0 * kSidePadding) / 7;
        const QFont weekdayFont = theme.text.bodySmall.font();
        // QLocale counts Monday as 1, the same order as the grid's columns.
        for (int d = 1; d <= 7; ++d) {
            const QRectF box(kSidePadding + (d - 1) * cellWidth, kHeaderHeight, cellWidth, kWeekdayHeight);
            m_texts.push_back(placedText(chineseCalendarView().dayName(d, QLocale::ShortFormat), box, weekdayFont,
                                         theme.scheme.onSurfaceVariant));
        }
        for (const QDate& day : days)
            m_texts.push_back(cellNumber(day, now));
        m_gridLook = look;
    }
    QPainter p(this);
    p.drawPixmap(QPoint(0, 0), m_grid);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const PlacedText& text : m_texts) {
        // Neighbouring texts often share a font and colour, so the painter's state is changed only
        // where they differ.
        if (p.font() != text.font)
            p.setFont(text.font);
        if (p.pen().color() != text.color)
            p.setPen(text.color);
        p.drawStaticText(text.at, text.text);
    }
}

CalendarView::PlacedText CalendarView::placedText(const QString& text, const QRectF& box, const QFont& font,
                                                  const QColor& color) const
{
    PlacedText placed{QStaticText(text), {}, font, color};
    placed.text.setTextFormat(Qt::PlainText);
    // Prepared with the font that paintEvent() sets before drawing; another font or transform
    // would make QStaticText lay the text out again.
    placed.text.prepare(QTransform(), font);
    // Where QPainter::drawText would centre it: the line's height counts the fallback fonts of its glyphs,
    // so Chinese weekday names do not sit where the font's own height would put them.
    placed.at = QFontMetricsF(font, this).boundingRect(box, Qt::AlignCenter, text).topLeft();
    return placed;
}

namespace {

// The circle a day's number sits in.
QRectF dayCircle(const QRectF& cell)
{
    // Rows lower than the tallest keep the markers' strip under the circle.
    const double diameter = std::min({cell.width() - 8, cell.height() - 16, CalendarView::kMaxCircle});
    // A cell 44 high allows a circle of at most 28, starting 4 below the top. That leaves 12 under
    // it for the markers, which are up to 8 high and end 1 above the cell's lower edge.
    return {cell.center().x() - diameter / 2, cell.top() + 4, diameter, diameter};
}

} // namespace

void CalendarView::paintCellShapes(QPainter& p, QDate day, QDate now) const
{
    const AppThemeData& theme = currentTheme();
    const ColorScheme& s = theme.scheme;
    const QRectF cell = cellRect(day);
    const QRectF circle = dayCircle(cell);
    const bool selected = day == m_selected;
    const bool isToday = day == now;
    const bool outside = !selected && !isToday && isOutside(day);
    const bool outOfRange = day < firstDay() || day > lastDay();
    // Days of another month and days out of range get no circle, but their markers are still drawn
    // below.
    if (!outside && !outOfRange) {
        QColor fill;
        QColor ring;
        if (selected) {
            fill = s.primary;
        } else if (isToday) {
            fill = s.primary;
            fill.setAlphaF(0.10);
            ring = s.primary;
        }
        // Comes last so that the drag highlight replaces the look of the selected day or today,
        // including today's ring.
        if (m_dragOver == day) {
            fill = s.primary;
            fill.setAlphaF(0.25);
            ring = QColor();
        }
        if (fill.isValid() || ring.isValid()) {
            p.setPen(ring.isValid() ? QPen(ring, 1.5) : QPen(Qt::NoPen));
            p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
            // The ring's pen is 1.5 wide and centred on the path, so half of it is taken off to
            // stay within the circle; a plain fill uses the full size.
            p.drawEllipse(ring.isValid() ? circle.adjusted(0.75, 0.75, -0.75, -0.75) : circle);
        }
    }
    markersOf(day).paint(p, QPointF(cell.center().x(), cell.bottom() - 1), theme);
}

// Sorts the days by the same tests as paintCellShapes(), so that a number's colour suits the
// circle behind it. Change both together.
CalendarView::PlacedText CalendarView::cellNumber(QDate day, QDate now) const
{
    const AppThemeData& theme = currentTheme();
    const ColorScheme& s = theme.scheme;
    const bool selected = day == m_selected;
    const bool isToday = day == now;
    const bool outside = !selected && !isToday && isOutside(day);
    const bool outOfRange = day < firstDay() || day > lastDay();

    QColor number = s.onSurface;
    QFont font = theme.text.bodyMedium.font();
    // Being out of range wins over being selected or today, so such a number stays dimmed.
    if (outside || outOfRange) {
        number = s.outline;
        number.setAlphaF(0.7);
    } else {
        if (selected) {
            number = s.onPrimary;
            font = theme.text.labelLarge.font();
        } else if (isToday) {
            number = s.primary;
            font = theme.text.labelLarge.font();
        }
        if (m_dragOver == day)
            number = s.onPrimary;
    }
    return placedText(QString::number(day.day()), dayCircle(cellRect(day)), font, number);
}

void CalendarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A stored point marks a left press in progress; the move and release handlers do nothing
        // of their own without it.
        m_pressAt = event->position().toPoint();
        m_swiping = false;
    }
    QWidget::mousePressEvent(event);
}

void CalendarView::mouseMoveEvent(QMouseEvent* event)
{
    // Once set, this stays until the release, so a drag that wanders off and comes back to its
    // start is not mistaken for a tap.
    if (m_pressAt && (event->position().toPoint() - *m_pressAt).manhattanLength() > kSwipeDistance / 2)
        m_swiping = true;
    QWidget::mouseMoveEvent(event);
}

void CalendarView::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_pressAt)
        return;
    const QPoint delta = event->position().toPoint() - *m_pressAt;
    const QPoint start = *m_pressAt;
    m_pressAt.reset();
    // Moving more than half the swipe distance rules out a tap, but acting as a swipe takes the
    // full distance along the stronger axis. A movement in between does nothing.
    const bool swiped = m_swiping || delta.manhattanLength() > kSwipeDistance / 2;
    m_swiping = false;
    if (!swiped) {
        // Press and release must fall on the same day, so a small slip across a cell border
        // selects neither.
        if (const QDate day = dayAt(start); day.isValid() && day == dayAt(event->position().toPoint()))
            tapDay(day);
        return;
    }
    if (std::abs(delta.x()) >= std::abs(delta.y())) {
        // Dragging to the left brings the next page, to the right the previous one. Equal
        // distances on both axes count as horizontal.
        if (std::abs(delta.x()) >= kSwipeDistance)
            turnPage(delta.x() < 0 ? 1 : -1);
        return;
    }
    if (std::abs(delta.y()) < kSwipeDistance)
        return;
    // Up folds the calendar (month, two weeks, week), down opens it again.
    if (delta.y() < 0 && m_format != CalendarFormat::week)
        applyFormat(m_format == CalendarFormat::month ? CalendarFormat::twoWeeks : CalendarFormat::week);
    else if (delta.y() > 0 && m_format != CalendarFormat::month)
        applyFormat(m_format == CalendarFormat::week ? CalendarFormat::twoWeeks : CalendarFormat::month);
}

void CalendarView::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    // Ignoring the event passes it on to the parent, so a surrounding scroll area can scroll.
    // Mainly horizontal movement still turns pages.
    if (m_verticalWheelScrolls && std::abs(angle.y()) >= std::abs(angle.x())) {
        event->ignore();
        return;
    }
    const int step = std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y();
    m_wheelAccumulated += step;
    event->accept();
    // Touchpads send small steps, so they are summed until a full notch of 120 is reached and the
    // rest is kept. Three steps of 50 make 150, which turns one page back and leaves 30; a single
    // -240 turns two pages forward.
    while (std::abs(m_wheelAccumulated) >= 120) {
        const int direction = m_wheelAccumulated > 0 ? -1 : 1;
        m_wheelAccumulated += direction * 120;
        turnPage(direction);
    }
}

std::optional<QDate> CalendarView::dropDayAt(QPoint pos) const
{
    const QDate day = dayAt(pos);
    // Covers points off the grid too, since dayAt() returns an invalid date there and
    // isDropTarget() refuses it.
    if (!isDropTarget(day))
        return std::nullopt;
    return day;
}

void CalendarView::setDragOver(std::optional<QDate> day)
{
    // Move events arrive in quick succession; the page is redrawn only when the target day
    // changes.
    if (day == m_dragOver)
        return;
    m_dragOver = day;
    update();
}

void CalendarView::dragEnterEvent(QDragEnterEvent* event)
{
    if (!event->mimeData()->hasFormat(itemMimeType())) {
        event->ignore();
        return;
    }
    // Accepted even when no day under the pointer can take the item, because Qt sends no move
    // events to a widget that ignored the enter.
    event->acceptProposedAction();
    setDragOver(dropDayAt(event->position().toPoint()));
}

void CalendarView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!event->mimeData()->hasFormat(itemMimeType())) {
        event->ignore();
        return;
    }
    const std::optional<QDate> day = dropDayAt(event->position().toPoint());
    setDragOver(day);
    // A refusal names the cell's rectangle, which lets Qt hold back further move events while the
    // pointer stays inside it.
    if (day)
        event->acceptProposedAction();
    else
        event->ignore(cellRect(dayAt(event->position().toPoint())).toAlignedRect());
}

void CalendarView::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDragOver(std::nullopt);
    QWidget::dragLeaveEvent(event);
}

void CalendarView::dropEvent(QDropEvent* event)
{
    // A drop is not followed by a leave event, so the highlight has to be cleared here, whether or
    // not the drop is taken.
    setDragOver(std::nullopt);
    const std::optional<QDate> day = dropDayAt(event->position().toPoint());
    const QString id = QString::fromUtf8(event->mimeData()->data(itemMimeType()));
    // Data without the item format yields an empty id, so one test refuses both that and a day
    // that cannot take the item.
    if (!day || id.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit itemDropped(id, *day);
}
