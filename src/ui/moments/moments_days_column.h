#pragma once

#include "models/special_day.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class AppState;
class EmptyState;
class FeaturedDayCard;
class QPushButton;
class QVBoxLayout;
class SpecialDayTile;

// "记录的日子" on the Moments tab: the featured day, the kind filter and a tile per day that passes it (the
// featured card ignores the filter), or the invitation to record a first day. The filter lives as long as
// the column.
class MomentsDaysColumn final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MomentsDaysColumn)
public:
    explicit MomentsDaysColumn(AppState& state, QWidget* parent = nullptr);

    const std::optional<SpecialDayKind>& filter() const { return m_filter; }
    // Chips never clear themselves: choosing the selected kind keeps it.
    void setFilter(std::optional<SpecialDayKind> kind);

    // What is shown (tests); null when absent.
    EmptyState* emptyState() const { return m_empty; }
    EmptyState* filterEmptyState() const { return m_filterEmpty; }
    FeaturedDayCard* featuredCard() const { return m_featured; }
    // "全部", "生日", "纪念日", "倒数日".
    QList<QPushButton*> chips() const { return m_chips; }
    QList<SpecialDayTile*> tiles() const { return m_tiles; }

    void _daysColumn();
    void _openDetail(const QString& id);

private:
    QWidget* _filterChips();
    FeaturedDayCard* _featuredCard(const SpecialDay& day);
    SpecialDayTile* _dayTile(const SpecialDay& day);
    void clear();

    QPointer<AppState> m_state;
    std::optional<SpecialDayKind> m_filter;
    QVBoxLayout* m_rows = nullptr;
    EmptyState* m_empty = nullptr;
    EmptyState* m_filterEmpty = nullptr;
    FeaturedDayCard* m_featured = nullptr;
    QList<QPushButton*> m_chips;
    QList<SpecialDayTile*> m_tiles;
};
