/*
 * Shows what happened on one logical day as a ruler and lets the user move between days with a
 * week strip. _select() changes the day: it clears what belonged to the old one, rebuilds, and
 * starts the two loads. _loadCheckins() fetches the entries of a past day, while today's are read
 * live from CheckinState, and shownCheckins() chooses between the two sources. _loadWeekMarks()
 * gathers marked days month by month in _marks, which outlives a change of day. Both loads report
 * by calling rebuild(), which makes the content anew from the fields.
 */
#include "day_timeline_screen.h"

#include "focus/focus_session_editor.h"
#include "kit/controls/empty_state.h"
#include "kit/icons/app_icons.h"
#include "kit/icons/timeline_icons.h"
#include "kit/pages/page_bar.h"
#include "look_back_style.h"
#include "services/checkin_exception.h"
#include "state/app_state.h"
#include "state/checkin_state.h"
#include "theme/theme_controller.h"
#include "timeline_poster.h"
#include "timeline_ruler.h"
#include "timeline_week_strip.h"
#include "utils/logical_day.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The header summary and the empty state share these texts, so both say the same about a day
// without entries.
const QString kTodayEmpty = QStringLiteral("今天还没有Plindo");
const QString kOtherDayEmpty = QStringLiteral("这一天没有留下Plindo");

// Drawn at 48 pixels for a button that shows 22, which leaves detail for high-density screens. A
// new pixmap has undefined content, hence the transparent fill before painting.
QIcon shareIconDayTimelineScreen(const QColor& color)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    AppIcons::paintShare(p, QRectF(0, 0, 48, 48), color);
    return QIcon(pixmap);
}

// Gives keys such as 2025-03-07. _marks is searched with this form, and its first seven
// characters, 2025-03, are the month key.
QString dayKey(QDate day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

DayTimelineScreen::DayTimelineScreen(AppState& state, CheckinState* checkins, QWidget* parent)
    : ScrollPage(QStringLiteral("今天的Plindo"), 720, QMargins(16, 8, 16, 24), parent),
      m_state(&state),
      m_checkins(checkins),
      _day(LogicalDay::today())
{
    setObjectName(QStringLiteral("day_timeline"));
    m_share = new QToolButton(pageBar());
    m_share->setObjectName(QStringLiteral("timelineShare"));
    m_share->setToolTip(QStringLiteral("保存这一天"));
    m_share->setAccessibleName(m_share->toolTip());
    m_share->setAutoRaise(true);
    m_share->setIconSize(QSize(22, 22));
    m_share->setCursor(Qt::PointingHandCursor);
    pageBar()->addTrailingWidget(m_share);
    // The timeline, title and quote are gathered at the click, so the poster shows the day as it
    // is then.
    connect(m_share, &QToolButton::clicked, this, [this] {
        if (m_state)
            (void)_showPoster(timeline(), title(), m_state->lifeCardQuote());
    });

    connect(&state, &AppState::changed, this, &DayTimelineScreen::rebuild);
    if (checkins)
        connect(checkins, &CheckinState::changed, this, &DayTimelineScreen::rebuild);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &DayTimelineScreen::rebuild);
    rebuild();
    // The zero timer lets the constructor finish before any request starts, and with this as
    // context it doesn't fire if the page is destroyed first.
    QTimer::singleShot(0, this, [this] {
        (void)_loadCheckins();
        (void)_loadWeekMarks();
    });
}

QString DayTimelineScreen::title() const
{
    if (_isToday())
        return QStringLiteral("今天的Plindo");
    return QStringLiteral("%1月%2日的Plindo").arg(_day.month()).arg(_day.day());
}

// Compares with the logical day at each call, so the answer can change while the page stays open.
bool DayTimelineScreen::_isToday() const
{
    return _day == LogicalDay::today();
}

// Qt counts Monday as 1 and Sunday as 7. For Wednesday 2025-01-01 the offset is 1 - 3 = -2, giving
// Monday 2024-12-30.
QDate DayTimelineScreen::_weekStart() const
{
    return _day.addDays(1 - _day.dayOfWeek());
}

// For today _checkins is ignored, so a new check-in shows up through CheckinState::changed without
// a fetch. For another day the list is empty until _loadCheckins() has filled it.
QList<CheckinDayEntry> DayTimelineScreen::shownCheckins() const
{
    if (_isToday())
        return m_checkins ? m_checkins->todayEntries() : QList<CheckinDayEntry>();
    return _checkins;
}

// Takes the day as an argument rather than using _day, because isMarked() also calls it for the
// other days of the strip. The lambdas tie the routine queries to that same day.
DayTimeline DayTimelineScreen::_timelineOf(QDate day, const AppState& state, const QList<CheckinDayEntry>& checkins)
{
    return buildDayTimeline(
        DateTime::local(day), checkins, state.focusSessions(), state.items(), state.routines(),
        [&state, day](const Routine& routine) { return state.isRoutineDoneOn(routine.id, day); },
        [&state, day](const Routine& routine) { return state.routineDoneAt(routine.id, day); });
}

// Without a state the result is a timeline with no entries, so callers can test entries without a
// special case.
DayTimeline DayTimelineScreen::timeline() const
{
    if (!m_state)
        return DayTimeline{DateTime::local(_day), {}};
    return _timelineOf(_day, *m_state, shownCheckins());
}

// Every move between days passes through here. Invalid dates, days after today and the day already
// shown are ignored, so the strip's handlers needn't check for them.
void DayTimelineScreen::_select(const DateTime& moment)
{
    const QDate date = moment.toLocal().date();
    if (!date.isValid() || date > LogicalDay::today() || date == _day)
        return;
    _day = date;
    // Cleared before the rebuild, or the old day's check-ins would appear under the new date.
    _checkins.clear();
    _error.reset();
    // A load still running for the old day will drop its reply without touching this flag, so it's
    // reset here.
    _loading = false;
    rebuild();
    (void)_loadCheckins();
    (void)_loadWeekMarks();
}

QCoro::Task<void> DayTimelineScreen::_loadCheckins()
{
    // Today needs no request. An error or progress bar left from another day still has to go,
    // hence the reset and rebuild before leaving.
    if (_isToday() || !m_checkins) {
        _error.reset();
        _loading = false;
        rebuild();
        co_return;
    }
    // Kept in the coroutine frame so that after the wait it can be tested before _day, which is
    // read through this.
    QPointer<DayTimelineScreen> self(this);
    QPointer<CheckinState> checkins = m_checkins;
    const QDate requested = _day;
    _checkins.clear();
    _loading = true;
    _error.reset();
    rebuild();
    QList<CheckinDayEntry> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await checkins->entriesOn(requested);
    } catch (const CheckinException& e) {
        // Only a 404 from the service gets the text of its own; other status codes and other
        // exceptions share the general one.
        failure = e.statusCode() == 404 ? kNotFoundError : kLoadError;
    } catch (...) {
        failure = kLoadError;
    }
    // A reply for a day no longer selected is dropped.
    if (!self || _day != requested)
        co_return;
    // After a failure the day is still shown with its local records, only without check-ins, and
    // the banner says so.
    _checkins = failure ? QList<CheckinDayEntry>() : loaded;
    _error = failure;
    _loading = false;
    rebuild();
}

// Replies aren't dropped when the selection changes, unlike in _loadCheckins(): marks are stored
// by date and stay true for whichever week is shown.
QCoro::Task<void> DayTimelineScreen::_loadWeekMarks()
{
    if (!m_checkins)
        co_return;
    QPointer<DayTimelineScreen> self(this);
    QStringList months;
    const QDate monday = _weekStart();
    // A week can touch two months. The one starting on 2024-12-30 gives 2024-12 and 2025-01, so
    // two calendars are asked for, one after the other.
    for (int i = 0; i < 7; ++i) {
        const QString month = dayKey(monday.addDays(i)).left(7);
        if (!months.contains(month))
            months << month;
    }
    for (const QString& month : std::as_const(months)) {
        // Checked on each pass, because the page or the check-in state may have gone during the
        // previous month's wait.
        if (!self || !m_checkins)
            co_return;
        if (_fetchedMonths.contains(month))
            continue;
        QPointer<CheckinState> checkins = m_checkins;
        try {
            const CheckinCalendar calendar = co_await checkins->calendar(month);
            if (!self)
                co_return;
            // Noted only after the reply is in, even if it holds no days, so a month that
            // succeeded isn't requested again by this page.
            _fetchedMonths.insert(month);
            // The keys must have the form dayKey() produces, or isMarked() won't find them.
            for (auto it = calendar.days.cbegin(); it != calendar.days.cend(); ++it)
                _marks.insert(it.key());
            // Rebuilding per month lets the first month's marks appear without waiting for the
            // second.
            rebuild();
        } catch (...) {
            // Silent: the month is asked for again when a later selection needs it.
            if (!self)
                co_return;
        }
    }
}

QCoro::Task<void> DayTimelineScreen::_showPoster(DayTimeline timeline, QString title, QString quote)
{
    // Named before the wait: g++ 12 would destroy the arguments' temporaries twice.
    QCoro::Task<void> shown = showTimelinePoster(this, std::move(timeline), std::move(title), std::move(quote));
    co_await std::move(shown);
}

// A day is marked if any source has something for it. The quick lookups come first; building a
// whole timeline is left for days they don't settle.
bool DayTimelineScreen::isMarked(QDate date, QDate today) const
{
    if (date > today || !m_state)
        return false;
    if (date == today && m_checkins && !m_checkins->todayEntries().isEmpty())
        return true;
    if (_marks.contains(dayKey(date)))
        return true;
    // Check-ins are left out here, as the two tests above cover them; this asks only about local
    // records.
    return !_timelineOf(date, *m_state, {}).entries.isEmpty();
}

// Makes all content anew, so widget pointers taken earlier no longer belong to the page shown. The
// share button sits in the page bar and survives; only its icon and enabled state are updated.
void DayTimelineScreen::rebuild()
{
    if (!m_state)
        return;
    const AppThemeData& theme = currentTheme();
    // Read once so that the strip and its seven marks agree on which day is today.
    const QDate today = LogicalDay::today();
    const DayTimeline shown = timeline();
    pageBar()->setTitle(title());
    m_share->setIcon(shareIconDayTimelineScreen(theme.scheme.onSurface));
    m_share->setEnabled(!shown.entries.isEmpty());

    QVBoxLayout* column = beginContent(12);
    QWidget* const page = column->parentWidget();

    QList<bool> marks;
    const QDate monday = _weekStart();
    for (int i = 0; i < 7; ++i)
        marks << isMarked(monday.addDays(i), today);
    m_strip = new TimelineWeekStrip(monday, _day, today, marks, page);
    connect(m_strip, &TimelineWeekStrip::daySelected, this,
            [this](QDate date) { _select(DateTime::local(date)); });
    connect(m_strip, &TimelineWeekStrip::previousWeek, this,
            [this] { _select(DateTime::local(_day.addDays(-7))); });
    // Stops at today instead of refusing the step. With today on Wednesday 15 January and the 10th
    // selected, the 17th becomes the 15th. If today is already selected, _select() sees the same
    // date and does nothing.
    connect(m_strip, &TimelineWeekStrip::nextWeek, this, [this] {
        const QDate today = LogicalDay::today();
        const QDate next = _day.addDays(7);
        _select(DateTime::local(next > today ? today : next));
    });
    column->addWidget(m_strip);
    column->addWidget(header(shown, page));

    // The optional widgets are reset first, so an accessor returns null when this build doesn't
    // show one.
    m_banner = nullptr;
    m_retry = nullptr;
    if (_error)
        column->addWidget(errorBannerFor(*_error, page));

    m_progress = nullptr;
    if (_loading) {
        m_progress = new QProgressBar(page);
        m_progress->setObjectName(QStringLiteral("timelineProgress"));
        // An equal minimum and maximum of 0 makes Qt show a busy bar without a percentage.
        m_progress->setRange(0, 0);
        m_progress->setTextVisible(false);
        m_progress->setFixedHeight(3);
        column->addWidget(m_progress);
    }

    m_ruler = nullptr;
    m_empty = nullptr;
    // While loading, the ruler is used even with no entries, since check-ins may still come. The
    // empty state waits until the load is over.
    if (!shown.entries.isEmpty() || _loading) {
        TimelineRow::Actions actions;
        actions.edit = [this](const FocusSession& session) {
            if (m_state)
                (void)showFocusSessionEditor(this, *m_state, std::nullopt, session);
        };
        actions.remove = [this](const FocusSession& session) {
            if (m_state)
                (void)deleteFocusSessionWithUndo(this, *m_state, session);
        };
        m_ruler = new TimelineRuler(shown, actions, page);
        column->addWidget(m_ruler);
    } else {
        EmptyStateContent content;
        content.icon = TimelineIcons::icon(TimelineIcon::ruler, theme.scheme.primary);
        content.title = _isToday() ? kTodayEmpty : kOtherDayEmpty;
        content.subtitle = QStringLiteral("完成一件事、打一个卡、专注一次，都会在这里留下一道刻痕");
        m_empty = new EmptyState(content, page);
        column->addWidget(m_empty);
    }

    auto* footer = new QLabel(QStringLiteral("每一刻都算数"), page);
    footer->setObjectName(QStringLiteral("timelineFooter"));
    footer->setProperty("textRole", QStringLiteral("secondary"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setFont(theme.text.labelMedium.font());
    column->addSpacing(8);
    column->addWidget(footer);
    column->addStretch(1);
    endContent();
}

// Fills m_headerDate and m_headerSummary. The timeline is passed in so that the summary describes
// the same entries as the ruler below.
QWidget* DayTimelineScreen::header(const DayTimeline& timeline, QWidget* parent)
{
    const AppThemeData& theme = currentTheme();
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 0);
    column->setSpacing(4);
    m_headerDate = new QLabel(QStringLiteral("%1年%2月%3日 · 周").arg(_day.year()).arg(_day.month()).arg(_day.day()) +
                                  weekdayCharacter(_day.dayOfWeek()),
                              box);
    m_headerDate->setObjectName(QStringLiteral("timelineDate"));
    m_headerDate->setProperty("textRole", QStringLiteral("secondary"));
    m_headerDate->setFont(theme.text.labelLarge.font());
    column->addWidget(m_headerDate);
    const QString summary = timeline.entries.isEmpty() ? (_isToday() ? kTodayEmpty : kOtherDayEmpty)
                                                       : timeline.summary();
    m_headerSummary = new QLabel(summary, box);
    m_headerSummary->setObjectName(QStringLiteral("timelineSummary"));
    m_headerSummary->setWordWrap(true);
    m_headerSummary->setFont(theme.text.headlineSmall.font());
    column->addWidget(m_headerSummary);
    return box;
}

// Called only when _error is set, and it's what sets m_banner and m_retry.
QWidget* DayTimelineScreen::errorBannerFor(const QString& message, QWidget* parent)
{
    const AppThemeData& theme = currentTheme();
    m_banner = new QFrame(parent);
    m_banner->setObjectName(QStringLiteral("timelineErrorBanner"));
    m_banner->setStyleSheet(QStringLiteral("#timelineErrorBanner { background: %1; border-radius: 12px; }")
                                .arg(theme.scheme.errorContainer.name(QColor::HexArgb)));
    auto* row = new QHBoxLayout(m_banner);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(10);
    auto* icon = new QLabel(m_banner);
    icon->setPixmap(TimelineIcons::icon(TimelineIcon::cloudOff, theme.scheme.onErrorContainer).pixmap(20, 20));
    row->addWidget(icon);
    auto* text = new QLabel(message, m_banner);
    text->setObjectName(QStringLiteral("timelineErrorText"));
    text->setWordWrap(true);
    setLabelColor(text, theme.scheme.onErrorContainer);
    row->addWidget(text, 1);
    m_retry = new QPushButton(QStringLiteral("重试"), m_banner);
    m_retry->setProperty("variant", QStringLiteral("text"));
    m_retry->setCursor(Qt::PointingHandCursor);
    // Repeats only the check-in request. _loadCheckins() clears _error and rebuilds first, so this
    // banner gives way to the progress bar.
    connect(m_retry, &QPushButton::clicked, this, [this] { (void)_loadCheckins(); });
    row->addWidget(m_retry);
    return m_banner;
}
