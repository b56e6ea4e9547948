/*
 * Shows one year of the user's life as a column of cards, mixing counts taken at once from
 * AppState with a check-in summary that arrives later. The constructor, the year arrows and the
 * pull gesture all lead to _loadCheckin(), which stores its outcome in _annual, _error and
 * _loading and then calls rebuild(). rebuild() makes every card anew from those fields and _year,
 * so a change to one of them becomes visible only after another rebuild. The card builders also
 * refill the label pointers that the accessors read.
 */
#include "annual_report_screen.h"

#include "annual_poster.h"
#include "annual_report_parts.h"
#include "kit/controls/app_card.h"
#include "kit/controls/pull_refresh.h"
#include "kit/icons/timeline_icons.h"
#include "look_back_style.h"
#include "lookback/annual_report_texts.h"
#include "models/life_goal.h"
#include "services/checkin_exception.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The colour is fixed when the label is made, so a theme change reaches it only because
// ThemeController::changed triggers rebuild().
QLabel* coloredLabel(const QString& text, const TextStyle& style, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(style.font());
    setLabelColor(label, color);
    return label;
}

QLabel* cardTitle(const QString& text, QWidget* parent)
{
    TextStyle style = currentTheme().text.titleMedium;
    style.weight = 600;
    return coloredLabel(text, style, currentTheme().scheme.onSurface, parent);
}

// Asked afresh at each use, so the range of reachable years moves on at New Year even while the
// page stays open.
int currentYear()
{
    return clockNow().toLocal().year();
}

} // namespace

AnnualReportScreen::AnnualReportScreen(AppState& state, CheckinState* checkins, QWidget* parent)
    : ScrollPage(QStringLiteral("年度人生报告"), 560, QMargins(16, 8, 16, 24), parent),
      m_state(&state),
      m_checkins(checkins),
      _year(currentYear())
{
    setObjectName(QStringLiteral("annual_report"));
    // The lambda hands the task back to the pull control and takes no year with it: _loadCheckin()
    // reads _year when the pull happens, so the year on screen is the one reloaded.
    m_pull = new PullRefresh(scrollArea(), [this] { return _loadCheckin(); });
    connect(&state, &AppState::changed, this, &AnnualReportScreen::rebuild);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &AnnualReportScreen::rebuild);
    rebuild();
    (void)_loadCheckin();
}

// Runs as far as the co_await before returning to its caller, so the loading text is in place at
// once. Service failures don't leave as exceptions; they end up as text in _error, which is why
// callers can discard the task.
QCoro::Task<void> AnnualReportScreen::_loadCheckin()
{
    // The page may be destroyed while the coroutine waits. This guard lives in the coroutine's own
    // frame, so it can be tested afterwards without touching a member.
    QPointer<AnnualReportScreen> self(this);
    QPointer<CheckinState> checkins = m_checkins;
    // The reply belongs to this year; one arriving after a switch to another year is dropped.
    const int requested = _year;
    // The old summary and error go before the rebuild, so figures of the previous year don't stay
    // under the new one while waiting. Pulling to refresh the same year also blanks them until the
    // reply comes.
    _loading = true;
    _error.reset();
    _annual.reset();
    rebuild();
    std::optional<CheckinAnnual> loaded;
    std::optional<QString> failure;
    if (!checkins) {
        // A missing check-in state and an exception of an unexpected type both use code 0 and so
        // show the same text.
        failure = annualErrorText(0);
    } else {
        try {
            // The result goes into a local first; members are written only after the check below
            // has shown that the page still exists and still wants this year.
            loaded = co_await checkins->annual(requested);
        } catch (const CheckinException& e) {
            failure = annualErrorText(e.statusCode());
        } catch (...) {
            failure = annualErrorText(0);
        }
    }
    // self comes first because _year is read through this. Example: 2024 is requested, the user
    // steps to 2023, and the 2024 reply finds _year at 2023 and leaves. _loading stays true then,
    // as it now belongs to the 2023 request.
    if (!self || _year != requested)
        co_return;
    // After a load at most one of the two is set: a failure empties _annual, a success empties
    // _error.
    _annual = failure ? std::nullopt : loaded;
    _error = failure;
    _loading = false;
    rebuild();
}

// Checks the range itself instead of relying on the disabled arrows. With the current year 2025
// and four years back, 2021 to 2025 pass, while 2020 and 2026 return without any change or
// request.
void AnnualReportScreen::_shiftYear(int step)
{
    const int year = _year + step;
    if (year > currentYear() || year < currentYear() - kAnnualYearsBack)
        return;
    _year = year;
    rebuild();
    (void)_loadCheckin();
}

// The figures come by value and _year is read before the first wait, so the poster keeps to the
// year it was opened for even if the page moves on meanwhile.
QCoro::Task<void> AnnualReportScreen::_showPoster(int done, int focusMinutes, int achieved,
                                                  std::optional<CheckinAnnual> annual)
{
    // Named before the wait: g++ 12 would destroy a temporary made inside the co_await twice.
    AnnualPosterData data{_year, std::move(annual), done, focusMinutes, achieved};
    QCoro::Task<void> shown = showAnnualPoster(this, std::move(data));
    co_await std::move(shown);
}

// Compares the exact label text and returns what the on-screen label says, not the underlying
// number. An unknown label gives an empty string.
QString AnnualReportScreen::statValue(const QString& label) const
{
    for (const auto& [name, value] : m_stats) {
        if (name == label)
            return value->text();
    }
    return {};
}

// Works like statValue() on the rows of traceCard(). A missing first or last day reads as a dash,
// so it can be told from an unknown label, which gives an empty string.
QString AnnualReportScreen::traceValue(const QString& label) const
{
    for (const auto& [name, value] : m_trace) {
        if (name == label)
            return value->text();
    }
    return {};
}

// Replaces all content between beginContent() and endContent(), after which the widget members
// point to the new build. Don't hold on to a label across a call. If the state object is gone, the
// page is left as it was.
void AnnualReportScreen::rebuild()
{
    if (!m_state)
        return;
    const AppState& state = *m_state;
    const int done = state.doneInYear(_year);
    const int focusCount = state.focusCountInYear(_year);
    const int focusMinutes = state.focusMinutesInYear(_year);
    // Only the titles are kept: traceCard() lists them, and their number serves as the count of
    // achieved wishes everywhere else.
    QStringList achieved;
    for (const LifeGoal& goal : state.lifeGoalsAchievedInYear(_year))
        achieved << goal.title;
    // Decided once and shared by headline and hero line so that the two agree. _annual is empty
    // during a load, so the answer may change when the reply triggers the next rebuild.
    const bool hasData = annualHasData(done, focusCount, int(achieved.size()), _annual);

    QVBoxLayout* column = beginContent(14);
    QWidget* const page = column->parentWidget();
    column->addWidget(heroCard(hasData, done, focusMinutes, page));
    column->addWidget(statGrid(done, focusCount, focusMinutes, int(achieved.size()), page));
    column->addWidget(monthlyCard(page));
    column->addWidget(traceCard(achieved, page));

    m_posterButton = new QPushButton(QStringLiteral("保存年报海报"), page);
    m_posterButton->setObjectName(QStringLiteral("annualPosterButton"));
    m_posterButton->setCursor(Qt::PointingHandCursor);
    // Only the corner radius follows the theme; the gold and black are fixed in both states.
    m_posterButton->setStyleSheet(
        QStringLiteral("QPushButton { background: #F5B502; color: #000000; border: none; border-radius: %1px;"
                       " padding: 13px 22px; font-size: 15px; font-weight: 600; }"
                       "QPushButton:hover { background: #FFC21A; }")
            .arg(currentTheme().buttonRadius(48)));
    // The counts are captured as shown, while _annual is read at the click. Both match the page
    // because _loadCheckin() rebuilds after each change of _annual, which replaces this button and
    // its captures.
    connect(m_posterButton, &QPushButton::clicked, this,
            [this, done, focusMinutes, count = int(achieved.size())] {
                (void)_showPoster(done, focusMinutes, count, _annual);
            });
    column->addWidget(m_posterButton);
    auto* note = coloredLabel(QStringLiteral("年报数据仅自己可见，是否分享由你决定"), currentTheme().text.labelSmall,
                              currentTheme().scheme.onSurfaceVariant, page);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    column->addStretch(1);
    endContent();
}

// Text and arrow colours are constants rather than theme colours, because this card is dark
// whatever the theme.
QWidget* AnnualReportScreen::heroCard(bool hasData, int done, int focusMinutes, QWidget* parent)
{
    const AppThemeData& theme = currentTheme();
    auto* hero = new AnnualHeroFrame(parent);
    auto* column = new QVBoxLayout(hero);
    column->setContentsMargins(16, 14, 16, 22);
    column->setSpacing(10);
    auto* row = new QHBoxLayout();
    // The icon colour is baked in when the button is made: alpha 220 if enabled, 70 if not. The
    // tooltip doubles as the accessible name, since the button has no text.
    auto arrow = [hero](TimelineIcon icon, const QString& tooltip, bool enabled) {
        auto* b = new QToolButton(hero);
        b->setAutoRaise(true);
        b->setIcon(TimelineIcons::icon(icon, enabled ? QColor(255, 255, 255, 220) : QColor(255, 255, 255, 70)));
        b->setIconSize(QSize(22, 22));
        b->setToolTip(tooltip);
        b->setAccessibleName(tooltip);
        b->setEnabled(enabled);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    m_back = arrow(TimelineIcon::chevronLeft, QStringLiteral("上一年"), annualCanGoBack(_year, currentYear()));
    m_forward = arrow(TimelineIcon::chevronRight, QStringLiteral("下一年"), annualCanGoForward(_year, currentYear()));
    connect(m_back, &QToolButton::clicked, this, [this] { _shiftYear(-1); });
    connect(m_forward, &QToolButton::clicked, this, [this] { _shiftYear(1); });
    TextStyle yearStyle = theme.text.titleMedium;
    yearStyle.weight = 700;
    m_yearLabel = coloredLabel(QStringLiteral("%1 · 我的这一年").arg(_year), yearStyle, kAnnualGold, hero);
    m_yearLabel->setAlignment(Qt::AlignCenter);
    row->addWidget(m_back);
    // The stretch gives the label all spare width, which keeps the arrows at the edges and the
    // centred year between them.
    row->addWidget(m_yearLabel, 1);
    row->addWidget(m_forward);
    column->addLayout(row);
    TextStyle headlineStyle = theme.text.headlineSmall;
    headlineStyle.weight = 800;
    m_headline = coloredLabel(annualHeadline(hasData), headlineStyle, Qt::white, hero);
    m_headline->setAlignment(Qt::AlignCenter);
    m_headline->setWordWrap(true);
    column->addWidget(m_headline);
    m_heroLine = coloredLabel(annualHeroLine(hasData, _annual, done, focusMinutes), theme.text.bodyMedium,
                              QColor(255, 255, 255, 190), hero);
    m_heroLine->setAlignment(Qt::AlignCenter);
    m_heroLine->setWordWrap(true);
    column->addWidget(m_heroLine);
    return hero;
}

// Lays out eight figures in two rows of four with a status line below. The first three cells
// depend on the fetched summary; the other five come from the state and are right even while
// loading or after an error.
QWidget* AnnualReportScreen::statGrid(int done, int focusCount, int focusMinutes, int achieved, QWidget* parent)
{
    const AppThemeData& theme = currentTheme();
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    const QList<std::pair<QString, QString>> cells{
        {QStringLiteral("年度打卡(次)"), annualFigure(_annual, &CheckinAnnual::checks)},
        {QStringLiteral("打卡天数"), annualFigure(_annual, &CheckinAnnual::daysWithCheck)},
        {QStringLiteral("最长连续打卡日"), annualFigure(_annual, &CheckinAnnual::bestStreak)},
        {QStringLiteral("圆梦愿望"), QString::number(achieved)},
        {QStringLiteral("完成事项"), QString::number(done)},
        {QStringLiteral("专注(次)"), QString::number(focusCount)},
        {QStringLiteral("专注(分钟)"), QString::number(focusMinutes)},
        {QStringLiteral("人生进度"), annualLifeProgressText(m_state->lifeProgress())},
    };
    // Must be emptied before refilling: statValue() returns the first match, which would otherwise
    // be a label of an earlier build.
    m_stats.clear();
    for (qsizetype i = 0; i < cells.size(); ++i) {
        auto* cell = new QFrame(box);
        cell->setObjectName(QStringLiteral("annualStat"));
        // The selector names the frame, so background and rounding don't spread to the two labels
        // inside it.
        cell->setStyleSheet(QStringLiteral("#annualStat { background: %1; border-radius: 12px; }")
                                .arg(theme.scheme.surfaceContainerHigh.name(QColor::HexArgb)));
        auto* inside = new QVBoxLayout(cell);
        inside->setContentsMargins(6, 12, 6, 10);
        inside->setSpacing(2);
        TextStyle valueStyle = theme.text.titleLarge;
        valueStyle.weight = 800;
        auto* value = coloredLabel(cells.at(i).second, valueStyle, theme.scheme.onSurface, cell);
        value->setAlignment(Qt::AlignCenter);
        auto* label = coloredLabel(cells.at(i).first, theme.text.labelSmall, theme.scheme.onSurfaceVariant, cell);
        label->setAlignment(Qt::AlignCenter);
        inside->addWidget(value);
        inside->addWidget(label);
        m_stats << std::pair(cells.at(i).first, value);
        // Index to row and column: cell 5 goes to row 1, column 1, under cell 1.
        grid->addWidget(cell, int(i / 4), int(i % 4));
    }
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);
    // Loading wins over an error. With neither, the text is empty and the line is hidden, so it
    // takes no room in the layout.
    const QString status = _loading ? QStringLiteral("正在拉取打卡数据…") : _error.value_or(QString());
    m_status = coloredLabel(status, theme.text.labelSmall, theme.scheme.onSurfaceVariant, box);
    m_status->setObjectName(QStringLiteral("annualStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setVisible(!status.isEmpty());
    column->addWidget(m_status);
    return box;
}

QWidget* AnnualReportScreen::monthlyCard(QWidget* parent)
{
    const AppThemeData& theme = currentTheme();
    auto* card = new AppCard(parent);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(12);
    column->addWidget(cardTitle(QStringLiteral("月度打卡分布"), card));
    AnnualMonthBars::Look look;
    look.color = theme.scheme.primary;
    look.numberColor = theme.scheme.onSurfaceVariant;
    // Without a summary no month is passed for emphasis, and the bars still appear with whatever
    // annualMonthValues() gives for an empty one.
    m_monthBars = new AnnualMonthBars(annualMonthValues(_annual),
                                      _annual ? _annual->mostActiveMonth() : std::optional<int>(), look, card);
    column->addWidget(m_monthBars);
    m_monthlyCaption = coloredLabel(annualMonthlyCaption(_annual), theme.text.labelMedium,
                                    theme.scheme.onSurfaceVariant, card);
    column->addWidget(m_monthlyCaption);
    return card;
}

QWidget* AnnualReportScreen::traceCard(const QStringList& achieved, QWidget* parent)
{
    const AppThemeData& theme = currentTheme();
    auto* card = new AppCard(parent);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(10);
    column->addWidget(cardTitle(QStringLiteral("年度轨迹"), card));
    const QString dash = QStringLiteral("—");
    const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("第一次打卡"), _annual && _annual->firstDay ? *_annual->firstDay : dash},
        {QStringLiteral("最后一次打卡"), _annual && _annual->lastDay ? *_annual->lastDay : dash},
        {QStringLiteral("最常打卡"), annualTopGoalText(_annual)},
        {QStringLiteral("今年圆梦"), annualAchievedText(achieved)},
    };
    m_trace.clear();
    for (const auto& [name, text] : rows) {
        auto* row = new QHBoxLayout();
        row->setSpacing(12);
        auto* label = coloredLabel(name, theme.text.bodyMedium, theme.scheme.onSurfaceVariant, card);
        // Each row has its own layout, so this shared minimum width is what lines up the start of
        // the values.
        label->setMinimumWidth(96);
        row->addWidget(label, 0, Qt::AlignTop);
        auto* value = coloredLabel(text, theme.text.bodyMedium, theme.scheme.onSurface, card);
        // A year with many wishes wraps over several lines, while the label stays level with the
        // first one through its top alignment.
        value->setWordWrap(true);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(value, 1);
        m_trace << std::pair(name, value);
        column->addLayout(row);
    }
    return card;
}
