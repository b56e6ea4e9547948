#pragma once

#include "calendar_day_markers.h"

#include <QDate>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QStaticText>
#include <QWidget>
#include <optional>
#include <vector>

class CalendarDayIndex;
class QLabel;
class QPushButton;
class QToolButton;

enum class CalendarFormat { month, twoWeeks, week };

// The schedule tab's calendar, painted here: 2020 to 2035, weeks from Monday, a month, two weeks or one
// week per page. The header has the month title, chevrons and the format button; horizontal swipes (drags,
// the wheel) turn the page and vertical ones change the format. Each day shows its markers from the day
// index. Days of the shown month, the selected day and today take items dragged onto them.
class CalendarView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalendarView)
public:
    static constexpr int kHeaderHeight = 48;
    static constexpr int kWeekdayHeight = 26;
    static constexpr int kRowHeight = 56;
    // Where a low window leaves less room, rows shrink down to this.
    static constexpr int kMinRowHeight = 44;
    static constexpr int kSidePadding = 8;
    static constexpr int kBottomPadding = 6;
    static constexpr int kSwipeDistance = 40;
    static constexpr double kMaxCircle = 40;

    // How a day cell is drawn (drag-over is told apart by isDragOver).
    enum class CellStyle { selected, today, plain, outside };

    static QDate firstDay() { return QDate(2020, 1, 1); }
    static QDate lastDay() { return QDate(2035, 12, 31); }
    // The drag payload of an item: its id.
    static QString itemMimeType() { return QStringLiteral("application/x-plindo-item-id"); }
    static QString formatLabel(CalendarFormat format);
    // Month, two weeks, week, then month again.
    static CalendarFormat nextFormat(CalendarFormat format);

    explicit CalendarView(QWidget* parent = nullptr);

    QDate selectedDay() const { return m_selected; }
    void setSelectedDay(QDate day);
    QDate shownDay() const { return m_shown; }
    // The page follows the shown day (kept within the calendar's range).
    void setShownDay(QDate day);
    CalendarFormat format() const { return m_format; }
    void setFormat(CalendarFormat format);
    // Not owned; read on every paint until replaced. Null: no markers.
    void setDayIndex(const CalendarDayIndex* index);
    // Draws the picked look (a primary border is the card's, this only tells the cells).
    void setDropEnabled(bool enabled) { setAcceptDrops(enabled); }
    // The height of a week row, kept between kMinRowHeight and kRowHeight.
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height);
    // The height the calendar takes with rows of that height.
    int heightWithRows(int rowHeight) const;
    // Vertical wheel turns go to the page the calendar scrolls with, not to the calendar's pages (sideways
    // turns still turn them).
    void setVerticalWheelScrolls(bool scrolls) { m_verticalWheelScrolls = scrolls; }
    bool verticalWheelScrolls() const { return m_verticalWheelScrolls; }

    // The days of the current page, Monday first.
    QList<QDate> pageDays() const;
    int rowCount() const { return int(pageDays().size() / 7); }
    QString title() const;
    QRectF cellRect(QDate day) const;
    // Invalid outside every cell.
    QDate dayAt(QPoint pos) const;
    CellStyle cellStyle(QDate day) const;
    bool isOutside(QDate day) const;
    bool isDropTarget(QDate day) const;
    std::optional<QDate> dragOverDay() const { return m_dragOver; }
    DayMarkers markersOf(QDate day) const;

    void previousPage();
    void nextPage();
    void cycleFormat();
    // What a tap on the day does: reports it with the day the page should show next.
    void tapDay(QDate day);

    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QPushButton* formatButton() const { return m_formatButton; }
    QLabel* titleLabel() const { return m_title; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A day was tapped; shownDay is where the page stays (a neighbouring month's day in the month format
    // keeps the shown month).
    void dayTapped(QDate day, QDate shownDay);
    void pageChanged(QDate shownDay);
    void formatChanged(CalendarFormat format);
    void itemDropped(const QString& itemId, QDate day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QDate pageStart() const;
    QDate turnedPage(int direction) const;
    void turnPage(int direction);
    void applyFormat(CalendarFormat format);
    void refreshHeader();
    void restyle();
    void setDragOver(std::optional<QDate> day);
    std::optional<QDate> dropDayAt(QPoint pos) const;
    // A text laid out once per look, drawn where drawing it centred in its box would put it.
    struct PlacedText {
        QStaticText text;
        QPointF at;
        QFont font;
        QColor color;
    };
    PlacedText placedText(const QString& text, const QRectF& box, const QFont& font, const QColor& color) const;
    // A day's circle and markers, then its number: the shapes are kept in a picture, the text is not.
    void paintCellShapes(QPainter& p, QDate day, QDate today) const;
    PlacedText cellNumber(QDate day, QDate today) const;

    // What the shapes' picture was drawn for: the same page, marks and size draw the same pixels.
    struct GridLook {
        QSize size;
        qreal pixelRatio = 0;
        QDate selected;
        QDate shown;
        QDate today;
        CalendarFormat format = CalendarFormat::month;
        std::optional<QDate> dragOver;
        friend bool operator==(const GridLook&, const GridLook&) = default;
    };

    QDate m_selected;
    QDate m_shown;
    CalendarFormat m_format = CalendarFormat::month;
    const CalendarDayIndex* m_index = nullptr;
    std::optional<QDate> m_dragOver;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QPushButton* m_formatButton = nullptr;
    QLabel* m_title = nullptr;
    std::optional<QPoint> m_pressAt;
    bool m_swiping = false;
    int m_wheelAccumulated = 0;
    int m_rowHeight = kRowHeight;
    bool m_verticalWheelScrolls = false;
    // The day cells' circles and markers, drawn once per look: stroking every day's markers on each paint
    // was most of a schedule tab's repaint. Text stays out of it: glyphs blended onto a transparent picture
    // come out lighter than glyphs drawn in place. Dropped when the markers or the theme change.
    QPixmap m_grid;
    std::optional<GridLook> m_gridLook;
    // The weekday names and day numbers of that look, laid out with it: laying them out again took as long
    // as drawing them.
    std::vector<PlacedText> m_texts;
};
