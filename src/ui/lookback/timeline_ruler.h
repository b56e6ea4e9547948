#pragma once

#include "lookback/day_timeline.h"

#include <QColor>
#include <QWidget>
#include <functional>

class AppTag;
class ElidedLabel;
class ItemActionsMenu;
class QLabel;
class QVBoxLayout;

// Geometry shared by the rows and the gaps, so the line runs straight through both.
namespace TimelineGeometry {
inline constexpr int kTimeWidth = 46;
inline constexpr int kRulerWidth = 22;
inline constexpr int kDotY = 20; // level with the middle of the time text
inline constexpr double rulerX() { return kTimeWidth + kRulerWidth / 2.0; }
} // namespace TimelineGeometry

// The colour of an entry's dot, badge and chip.
QColor timelineKindColor(const TimelineEntry& entry);

// Paints the space between two rows: the ruler line and `ticks` short ticks at i / (ticks + 1) of its height.
struct GapPainter {
    int ticks = 0;
    QColor line;
    void paint(QPainter& p, QSizeF size) const;
    friend bool operator==(const GapPainter&, const GapPainter&) = default;
};

// The space between two rows: 8 × ticks + 4 high.
class GapTicks final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GapTicks)
public:
    GapTicks(int ticks, const QColor& line, QWidget* parent = nullptr);
    int ticks() const { return m_painter.ticks; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GapPainter m_painter;
};

// Paints the ruler beside one row: the line above and below the dot where the ruler goes on, and the dot.
struct RulerPainter {
    QColor line;
    QColor dot;
    bool above = false;
    bool below = false;
    void paint(QPainter& p, QSizeF size) const;
    friend bool operator==(const RulerPainter&, const RulerPainter&) = default;
};

// One entry: its time, the ruler with its dot, and a card with badge, title, detail line, chip and, for focus
// sessions, the edit-or-delete menu.
class TimelineRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimelineRow)
public:
    struct Actions {
        std::function<void(const FocusSession&)> edit;
        std::function<void(const FocusSession&)> remove;
    };
    TimelineRow(const TimelineEntry& entry, bool above, bool below, const Actions& actions, QWidget* parent = nullptr);

    const TimelineEntry& entry() const { return m_entry; }
    const RulerPainter& ruler() const { return m_ruler; }
    QLabel* timeLabel() const { return m_time; }
    ElidedLabel* titleLabel() const { return m_title; }
    ElidedLabel* detailLabel() const { return m_detail; }
    AppTag* chip() const { return m_chip; }
    // Only on focus rows.
    ItemActionsMenu* menu() const { return m_menu; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* badge(const QColor& color);

    TimelineEntry m_entry;
    RulerPainter m_ruler;
    QLabel* m_time = nullptr;
    ElidedLabel* m_title = nullptr;
    ElidedLabel* m_detail = nullptr;
    AppTag* m_chip = nullptr;
    ItemActionsMenu* m_menu = nullptr;
};

// The day's rows from first to last, with a gap between each two.
class TimelineRuler final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimelineRuler)
public:
    TimelineRuler(const DayTimeline& timeline, const TimelineRow::Actions& actions, QWidget* parent = nullptr);
    const QList<TimelineRow*>& rows() const { return m_rows; }
    const QList<GapTicks*>& gaps() const { return m_gaps; }

private:
    QList<TimelineRow*> m_rows;
    QList<GapTicks*> m_gaps;
};
