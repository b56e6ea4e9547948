/*
 * Builds the column of recorded days by discarding its rows and making them anew. A change of the
 * app state, a change of theme or a chosen filter leads to _daysColumn, which empties m_rows and
 * fills it with either the invitation or the featured card, the chips and the tiles that pass
 * m_filter. The row widgets live only until the next rebuild, while m_filter outlives it. A click
 * on the card or a tile carries the day's id to _openDetail, which pushes the detail page.
 */
#include "moments_days_column.h"

#include "app/app_navigator.h"
#include "app/app_pages.h"
#include "kit/controls/empty_state.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/section_header.h"
#include "kit/icons/item_icons.h"
#include "moments/special_day_editor.h"
#include "moments_day_cards.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Starts at the widget itself and climbs, so the nearest enclosing navigator wins over the one
// behind the app-wide key. The result may be null, which _openDetail checks.
AppNavigator* navigatorOfMomentsDaysColumn(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* navigator = qobject_cast<AppNavigator*>(w))
            return navigator;
    }
    return appNavigatorKey().navigator();
}

} // namespace

MomentsDaysColumn::MomentsDaysColumn(AppState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("momentsDays"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SectionHeader(QStringLiteral("记录的日子"), this));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(10);
    column->addLayout(m_rows);
    connect(&state, &AppState::changed, this, &MomentsDaysColumn::_daysColumn);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &MomentsDaysColumn::_daysColumn);
    _daysColumn();
}

// Rebuilds even when the kind is unchanged: a click on the checked chip has just unchecked it, and
// the new chips take their state from m_filter again.
void MomentsDaysColumn::setFilter(std::optional<SpecialDayKind> kind)
{
    m_filter = kind;
    _daysColumn();
}

void MomentsDaysColumn::clear()
{
    // takeAt gives up the layout item but leaves its widget alive, so both are disposed of here.
    // deleteLater waits for the event loop; without the hide, the old row would stay on screen
    // beside the new ones until then.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These point at widgets now due for deletion. Cleared here, they read as absent until the
    // rebuild sets those it makes.
    m_empty = nullptr;
    m_filterEmpty = nullptr;
    m_featured = nullptr;
    m_chips.clear();
    m_tiles.clear();
}

void MomentsDaysColumn::_daysColumn()
{
    if (!m_state)
        return;
    clear();
    const QList<SpecialDay> days = m_state->specialDays();
    if (days.isEmpty()) {
        EmptyStateContent content;
        content.brandProgress = 0.5;
        content.title = QStringLiteral("把重要的日子记下来");
        content.subtitle = QStringLiteral("生日、纪念日，或者一个盼着的日子");
        content.actionLabel = QStringLiteral("记录日子");
        content.onAction = [this] {
            if (m_state)
                (void)showSpecialDayEditor(this, *m_state);
        };
        m_empty = new EmptyState(content, this);
        m_rows->addWidget(m_empty);
        return;
    }
    if (const std::optional<SpecialDay> featured = m_state->featuredSpecialDay()) {
        m_featured = _featuredCard(*featured);
        m_rows->addWidget(m_featured);
    }
    m_rows->addWidget(_filterChips());
    for (const SpecialDay& day : days) {
        if (m_filter && day.kind != *m_filter)
            continue;
        SpecialDayTile* tile = _dayTile(day);
        m_tiles.append(tile);
        m_rows->addWidget(tile);
    }
    // An empty list of days has already returned above, so no tiles here means that the filter let
    // none through. The chips stay in place for choosing another kind.
    if (m_tiles.isEmpty()) {
        EmptyStateContent content;
        content.icon = ItemIcons::icon(ItemIcon::filterOff, currentTheme().scheme.onSurfaceVariant);
        content.title = QStringLiteral("该分类下暂无记录");
        content.compact = true;
        m_filterEmpty = new EmptyState(content, this);
        m_rows->addWidget(m_filterEmpty);
    }
}

QWidget* MomentsDaysColumn::_filterChips()
{
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("dayFilterChips"));
    auto* flow = new FlowLayout(row, 8, 8);
    flow->setContentsMargins(0, 2, 0, 2);
    const QList<std::pair<QString, std::optional<SpecialDayKind>>> choices{
        {QStringLiteral("全部"), std::nullopt},
        {QStringLiteral("生日"), SpecialDayKind::birthday},
        {QStringLiteral("纪念日"), SpecialDayKind::anniversary},
        {QStringLiteral("倒数日"), SpecialDayKind::countdown},
    };
    for (const auto& [label, kind] : choices) {
        auto* chip = new QPushButton(label, row);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        // An unset filter compares equal to nullopt, so "全部" is the checked chip while no kind is
        // chosen.
        chip->setChecked(m_filter == kind);
        chip->setCursor(Qt::PointingHandCursor);
        flow->addWidget(chip);
        m_chips.append(chip);
        // The rebuild replaces the chips; leave the click handler first.
        connect(chip, &QPushButton::clicked, this,
                [this, kind = kind] { QMetaObject::invokeMethod(this, [this, kind] { setFilter(kind); },
                                                                Qt::QueuedConnection); });
    }
    return row;
}

FeaturedDayCard* MomentsDaysColumn::_featuredCard(const SpecialDay& day)
{
    auto* card = new FeaturedDayCard(day, !m_state->lifeBirthDate().has_value(), clockNow(), this);
    connect(card, &FeaturedDayCard::clicked, this, &MomentsDaysColumn::_openDetail);
    return card;
}

SpecialDayTile* MomentsDaysColumn::_dayTile(const SpecialDay& day)
{
    auto* tile = new SpecialDayTile(day, clockNow(), this);
    connect(tile, &SpecialDayTile::clicked, this, &MomentsDaysColumn::_openDetail);
    return tile;
}

void MomentsDaysColumn::_openDetail(const QString& id)
{
    if (AppNavigator* navigator = navigatorOfMomentsDaysColumn(this))
        navigator->push(AppPages::specialDayDetail(id));
}
