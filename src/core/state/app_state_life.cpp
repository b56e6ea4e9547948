/*
 * Keeps special days, life goals, and the birth date, life expectancy and quotes behind the life
 * figures. An edit of a day or goal stamps the record, changes the list in memory, saves it, and
 * emits changed() if AppState is still there after the wait. Deletion only sets deletedAt, so
 * there is one lookup for visible records and another for stored ones, which restoring relies on.
 * Settings and quotes are saved through _saveOwnerValue instead, under a key for each value. Age,
 * end date and progress are not stored but worked out from the birth date and today's local date
 * on each call.
 */
#include "app_state.h"
#include "config/life_quotes.h"
#include "services/storage/storage_service.h"
#include "utils/calendar_months.h"
#include "utils/clock.h"
#include "utils/ids.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <limits>

namespace {

// Needs only the updatedAt and dirty fields, so days and goals share it.
template <typename Record> void stampAppStateLife(Record& record, const DateTime& now)
{
    record.updatedAt = now;
    record.dirty = true;
}

// The given month and day in a year later by the given number of years; a day the month lacks (29 February)
// runs on into the next month. None when the year leaves the calendar's range (damaged synchronised data).
std::optional<QDate> sameDayYearsLater(QDate date, qint64 years)
{
    constexpr qint64 kMonthsPerYear = 12;
    // 29 February 2000 with one year is 12 months on and gives 1 March 2001. The 64-bit product
    // holds any int number of years times 12.
    const QDate result = addCalendarMonths(date, years * kMonthsPerYear);
    return result.isValid() ? std::optional<QDate>(result) : std::nullopt;
}

// The local date, so ages and day counts change at local midnight.
QDate todayDate()
{
    return clockNow().toLocal().date();
}

} // namespace

// ---- Special days -------------------------------------------------------------------------------------------

qsizetype AppState::_indexOfVisibleSpecialDay(const QString& id) const
{
    for (qsizetype i = 0; i < m_specialDays.size(); ++i) {
        if (m_specialDays.at(i).id == id && !m_specialDays.at(i).deletedAt)
            return i;
    }
    return -1;
}

// Finds deleted records too, so that an update can reach them and a restore revives the stored
// record instead of adding a second one with its id.
qsizetype AppState::_indexOfStoredSpecialDay(const QString& id) const
{
    for (qsizetype i = 0; i < m_specialDays.size(); ++i) {
        if (m_specialDays.at(i).id == id)
            return i;
    }
    return -1;
}

// Visible days, nearest first. One reading of the clock serves every row, so the distances compare
// fairly even around midnight.
QList<SpecialDay> AppState::specialDays() const
{
    const DateTime now = clockNow();
    // Pointers spare copying records during the sort; they hold because the list is not changed in
    // here.
    QList<std::pair<qint64, const SpecialDay*>> rows;
    for (const SpecialDay& day : m_specialDays) {
        if (!day.deletedAt)
            rows.append({day.daysUntil(now), &day});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<SpecialDay> out;
    out.reserve(rows.size());
    for (const auto& row : std::as_const(rows))
        out.append(*row.second);
    return out;
}

std::optional<SpecialDay> AppState::featuredSpecialDay() const
{
    const QList<SpecialDay> days = specialDays();
    if (days.isEmpty())
        return std::nullopt;
    // Several days can be pinned. The list is sorted, so the nearest pinned one wins: with pins 30
    // and 12 days away it is the one at 12. With no pin it is the nearest day.
    const auto pinned = std::find_if(days.cbegin(), days.cend(), [](const SpecialDay& day) { return day.pinned; });
    return pinned != days.cend() ? *pinned : days.first();
}

std::optional<SpecialDay> AppState::specialDayById(const QString& id) const
{
    const qsizetype i = _indexOfVisibleSpecialDay(id);
    return i < 0 ? std::nullopt : std::optional<SpecialDay>(m_specialDays.at(i));
}

// As with items, a refused day comes back with an empty id and is not stored.
QCoro::Task<SpecialDay> AppState::addSpecialDay(SpecialDay day)
{
    stampAppStateLife(day, clockNow());
    if (!_takes(-1, day)) {
        day.id.clear();
        co_return day;
    }
    m_specialDays.append(day);
    QPointer<AppState> self(this);
    co_await _persistSpecialDays();
    if (!self)
        co_return day;
    // Set only after the save and the check of self, since this call needs AppState to be alive.
    _syncSpecialDayReminders(day);
    emit changed();
    co_return day;
}

QCoro::Task<bool> AppState::updateSpecialDay(SpecialDay day)
{
    const qsizetype i = _indexOfStoredSpecialDay(day.id);
    if (i < 0)
        co_return false;
    stampAppStateLife(day, clockNow());
    if (!_takes(i, day))
        co_return false;
    // Offsets the edit removed would otherwise keep ringing under their own keys.
    _cancelSpecialDayReminders(m_specialDays.at(i));
    // The old record is needed for the cancelling above, so it may be replaced only now.
    m_specialDays[i] = day;
    QPointer<AppState> self(this);
    co_await _persistSpecialDays();
    if (!self)
        co_return true;
    _syncSpecialDayReminders(day);
    emit changed();
    co_return true;
}

// Pins of other days are left alone.
QCoro::Task<void> AppState::togglePinSpecialDay(QString id)
{
    const qsizetype i = _indexOfVisibleSpecialDay(id);
    if (i < 0)
        co_return;
    SpecialDay& day = m_specialDays[i];
    day.pinned = !day.pinned;
    stampAppStateLife(day, clockNow());
    QPointer<AppState> self(this);
    co_await _persistSpecialDays();
    if (self)
        emit changed();
}

QCoro::Task<std::optional<SpecialDay>> AppState::deleteSpecialDay(QString id)
{
    const qsizetype i = _indexOfVisibleSpecialDay(id);
    if (i < 0)
        co_return std::nullopt;
    const DateTime now = clockNow();
    SpecialDay& day = m_specialDays[i];
    day.deletedAt = now;
    stampAppStateLife(day, now);
    // A copy, because the reference into the list must not be relied on after the wait. Taken
    // after stamping, it carries the deletedAt and can be given to restoreSpecialDay.
    const SpecialDay deleted = day;
    _cancelSpecialDayReminders(deleted);
    QPointer<AppState> self(this);
    co_await _persistSpecialDays();
    if (self)
        emit changed();
    co_return deleted;
}

// Three cases: an unknown id adds the given copy, a visible day is left untouched without a save,
// and a deleted one is revived with its stored fields, not the given ones.
QCoro::Task<void> AppState::restoreSpecialDay(SpecialDay day)
{
    const qsizetype i = _indexOfStoredSpecialDay(day.id);
    const DateTime now = clockNow();
    qsizetype restored = i;
    if (i < 0) {
        day.deletedAt.reset();
        stampAppStateLife(day, now);
        // Purged meanwhile: it comes back as one more.
        if (!_takes(-1, day))
            co_return;
        m_specialDays.append(day);
        restored = m_specialDays.size() - 1;
    } else if (!m_specialDays.at(i).deletedAt) {
        co_return;
    } else {
        m_specialDays[i].deletedAt.reset();
        stampAppStateLife(m_specialDays[i], now);
    }
    // Copied before the save, as the index may no longer fit once the coroutine resumes.
    const SpecialDay current = m_specialDays.at(restored);
    QPointer<AppState> self(this);
    co_await _persistSpecialDays();
    if (!self)
        co_return;
    _syncSpecialDayReminders(current);
    emit changed();
}

// ---- Life goals -----------------------------------------------------------------------------------------------

const std::array<qint64, 8>& AppState::lifeGoalPalette()
{
    // The order matters: nextLifeGoalColor hands the colours out from the front.
    static constexpr std::array<qint64, 8> palette{0xFFF5B502, 0xFF4DABF7, 0xFFFF8787, 0xFF69DB7C,
                                                   0xFFDA77F2, 0xFFFFA94D, 0xFF3BC9DB, 0xFFF783AC};
    return palette;
}

qsizetype AppState::_indexOfVisibleLifeGoal(const QString& id) const
{
    for (qsizetype i = 0; i < m_lifeGoals.size(); ++i) {
        if (m_lifeGoals.at(i).id == id && !m_lifeGoals.at(i).deletedAt)
            return i;
    }
    return -1;
}

qsizetype AppState::_indexOfStoredLifeGoal(const QString& id) const
{
    for (qsizetype i = 0; i < m_lifeGoals.size(); ++i) {
        if (m_lifeGoals.at(i).id == id)
            return i;
    }
    return -1;
}

QList<LifeGoal> AppState::lifeGoals() const
{
    QList<const LifeGoal*> goals;
    for (const LifeGoal& goal : m_lifeGoals) {
        if (!goal.deletedAt)
            goals.append(&goal);
    }
    std::stable_sort(goals.begin(), goals.end(), [](const LifeGoal* a, const LifeGoal* b) {
        // Open goals come before achieved ones. Past this test both goals are in the same state,
        // so both achievedAt values may be read when the first has one.
        const bool aOpen = !a->achievedAt;
        if (aOpen != !b->achievedAt)
            return aOpen;
        // Most recently achieved first.
        if (!aOpen)
            return *b->achievedAt < *a->achievedAt;
        // Goals without a target age sort as 999, behind the usual ages: 45, none and 30 come out
        // as 30, 45, none. Equal ages go by creation time.
        const int ageA = a->targetAge.value_or(999);
        const int ageB = b->targetAge.value_or(999);
        if (ageA != ageB)
            return ageA < ageB;
        return a->createdAt < b->createdAt;
    });
    QList<LifeGoal> out;
    out.reserve(goals.size());
    for (const LifeGoal* goal : std::as_const(goals))
        out.append(*goal);
    return out;
}

std::optional<LifeGoal> AppState::lifeGoalById(const QString& id) const
{
    const qsizetype i = _indexOfVisibleLifeGoal(id);
    return i < 0 ? std::nullopt : std::optional<LifeGoal>(m_lifeGoals.at(i));
}

int AppState::lifeGoalCount() const
{
    return int(
        std::count_if(m_lifeGoals.cbegin(), m_lifeGoals.cend(), [](const LifeGoal& goal) { return !goal.deletedAt; }));
}

int AppState::achievedLifeGoalCount() const
{
    return int(std::count_if(m_lifeGoals.cbegin(), m_lifeGoals.cend(),
                             [](const LifeGoal& goal) { return !goal.deletedAt && goal.achievedAt; }));
}

// Takes the first palette colour that no visible goal uses, so deleting a goal frees its colour.
qint64 AppState::nextLifeGoalColor() const
{
    QSet<qint64> used;
    for (const LifeGoal& goal : m_lifeGoals) {
        if (!goal.deletedAt)
            used.insert(goal.colorValue);
    }
    const auto& palette = lifeGoalPalette();
    for (qint64 color : palette) {
        if (!used.contains(color))
            return color;
    }
    // With the whole palette in use, colours repeat by the number of visible goals: nine goals and
    // eight colours give index 1.
    return palette.at(size_t(lifeGoalCount()) % palette.size());
}

QCoro::Task<LifeGoal> AppState::addLifeGoal(LifeGoalCategory category, QString title, NewLifeGoalFields fields)
{
    const DateTime now = clockNow();
    // The default colour is chosen before the goal joins the list, so the goal does not count
    // against itself.
    LifeGoal goal(newUuidV4(), title.trimmed(), category, fields.colorValue.value_or(nextLifeGoalColor()), now);
    goal.targetAge = fields.targetAge;
    goal.note = fields.note;
    goal.dirty = true;
    if (!_takes(-1, goal)) {
        goal.id.clear();
        co_return goal;
    }
    m_lifeGoals.append(goal);
    QPointer<AppState> self(this);
    co_await _persistLifeGoals();
    if (self)
        emit changed();
    co_return goal;
}

// Also reaches deleted goals. False means an unknown id or a refused record; true means the list
// in memory holds the edit.
QCoro::Task<bool> AppState::updateLifeGoal(LifeGoal goal)
{
    const qsizetype i = _indexOfStoredLifeGoal(goal.id);
    if (i < 0)
        co_return false;
    stampAppStateLife(goal, clockNow());
    if (!_takes(i, goal))
        co_return false;
    m_lifeGoals[i] = goal;
    QPointer<AppState> self(this);
    co_await _persistLifeGoals();
    if (self)
        emit changed();
    co_return true;
}

QCoro::Task<void> AppState::toggleLifeGoalAchieved(QString id)
{
    const qsizetype i = _indexOfVisibleLifeGoal(id);
    if (i < 0)
        co_return;
    const DateTime now = clockNow();
    LifeGoal& goal = m_lifeGoals[i];
    // The new state, kept in a local because the call after the save needs it and the reference
    // cannot be trusted by then.
    const bool achieved = !goal.achievedAt;
    if (achieved) {
        goal.achievedAt = now;
        // The age at this moment is stored with the goal, so a later change of birth date does not
        // alter it. Without a birth date it stays empty.
        goal.achievedAge = currentAgeYears();
    } else {
        goal.achievedAt.reset();
        goal.achievedAge.reset();
    }
    stampAppStateLife(goal, now);
    QPointer<AppState> self(this);
    co_await _persistLifeGoals();
    if (!self)
        co_return;
    // Runs once the goal itself is saved, and changed() follows only after it. It may suspend as
    // well, hence the second check of self.
    co_await _onWishAchievedChanged(id, achieved);
    if (self)
        emit changed();
}

// The returned copy is the goal as deleted, for a later restoreLifeGoal; an empty result means no
// visible goal had the id.
QCoro::Task<std::optional<LifeGoal>> AppState::deleteLifeGoal(QString id)
{
    const qsizetype i = _indexOfVisibleLifeGoal(id);
    if (i < 0)
        co_return std::nullopt;
    const DateTime now = clockNow();
    LifeGoal& goal = m_lifeGoals[i];
    goal.deletedAt = now;
    stampAppStateLife(goal, now);
    const LifeGoal deleted = goal;
    QPointer<AppState> self(this);
    co_await _persistLifeGoals();
    if (self)
        emit changed();
    co_return deleted;
}

QCoro::Task<void> AppState::restoreLifeGoal(LifeGoal goal)
{
    const qsizetype i = _indexOfStoredLifeGoal(goal.id);
    const DateTime now = clockNow();
    // An unknown id is added from the given copy, a goal that is still visible ends the call
    // without a save, and a deleted one is revived with its stored fields.
    if (i < 0) {
        goal.deletedAt.reset();
        stampAppStateLife(goal, now);
        // Purged meanwhile: it comes back as one more.
        if (!_takes(-1, goal))
            co_return;
        m_lifeGoals.append(goal);
    } else if (!m_lifeGoals.at(i).deletedAt) {
        co_return;
    } else {
        m_lifeGoals[i].deletedAt.reset();
        stampAppStateLife(m_lifeGoals[i], now);
    }
    QPointer<AppState> self(this);
    co_await _persistLifeGoals();
    if (self)
        emit changed();
}

// Empty without a birth date or target age, and also when the year falls outside the calendar's
// range.
std::optional<QDate> AppState::lifeGoalTargetDate(const LifeGoal& goal) const
{
    if (!m_lifeBirthDate || !goal.targetAge)
        return std::nullopt;
    return sameDayYearsLater(*m_lifeBirthDate, *goal.targetAge);
}

// Goes negative once the target has passed: a date of yesterday gives -1. lifeDaysLeft stops at 0
// instead.
std::optional<qint64> AppState::lifeGoalDaysLeft(const LifeGoal& goal) const
{
    const std::optional<QDate> target = lifeGoalTargetDate(goal);
    if (!target)
        return std::nullopt;
    return todayDate().daysTo(*target);
}

// ---- Life settings and quotes -------------------------------------------------------------------------------

void AppState::setLifeSettings(std::optional<QDate> birthDate, int years)
{
    // The two settings are independent. An empty or invalid date, or a number of years that is not
    // positive, leaves the stored value as it is; removing the date is the work of
    // clearLifeSettings.
    if (birthDate && birthDate->isValid()) {
        m_lifeBirthDate = *birthDate;
        _saveOwnerValue(QStringLiteral("lifeBirthDate"),
                        [storage = &m_storage, date = DateTime::local(*birthDate)] { storage->saveLifeBirthDate(date); });
    }
    if (years > 0) {
        m_lifeExpectancyYears = years;
        // The closure holds its own copy of the value, so a later change of the member does not
        // alter what this save writes.
        _saveOwnerValue(QStringLiteral("lifeExpectancy"), [storage = &m_storage, years] { storage->saveLifeExpectancyYears(years); });
    }
    emit changed();
}

void AppState::clearLifeSettings()
{
    // Only the birth date goes; the life expectancy is kept for when a date is set again.
    m_lifeBirthDate.reset();
    _saveOwnerValue(QStringLiteral("lifeBirthDate"), [storage = &m_storage] { storage->saveLifeBirthDate(std::nullopt); });
    emit changed();
}

std::optional<int> AppState::currentAgeYears() const
{
    if (!m_lifeBirthDate)
        return std::nullopt;
    const QDate today = todayDate();
    const QDate& birth = *m_lifeBirthDate;
    int age = today.year() - birth.year();
    // The year difference is one too many before this year's birthday. Born on 15 June 1990, a
    // person is 33 on 14 June 2024 and 34 a day later.
    if (today.month() < birth.month() || (today.month() == birth.month() && today.day() < birth.day()))
        --age;
    // A birth date in the future gives 0, not a negative age.
    return std::max(age, 0);
}

std::optional<QDate> AppState::lifeEndDate() const
{
    if (!m_lifeBirthDate)
        return std::nullopt;
    return sameDayYearsLater(*m_lifeBirthDate, m_lifeExpectancyYears);
}

std::optional<double> AppState::lifeProgress() const
{
    const std::optional<QDate> end = lifeEndDate();
    if (!m_lifeBirthDate || !end)
        return std::nullopt;
    const qint64 total = m_lifeBirthDate->daysTo(*end);
    // Keeps the division below from a zero or negative length.
    if (total <= 0)
        return std::nullopt;
    const qint64 lived = m_lifeBirthDate->daysTo(todayDate());
    // With 7305 days lived of 29220 the result is 0.25. A birth date still ahead gives 0, and a
    // day past the end date gives 1.
    return std::clamp(double(lived) / double(total), 0.0, 1.0);
}

std::optional<qint64> AppState::lifeDaysLeft() const
{
    const std::optional<QDate> end = lifeEndDate();
    if (!end)
        return std::nullopt;
    // Stays at 0 after the end date has passed.
    return std::max<qint64>(todayDate().daysTo(*end), 0);
}

QStringList AppState::lifeQuotes() const
{
    // A custom list replaces the built-in quotes whole; the two are not mixed.
    return m_customLifeQuotes.value_or(LifeQuotes::builtIn());
}

// Trims and shortens the quotes and drops empty and repeated ones, keeping the order in which they
// first appear.
void AppState::setLifeQuotes(const QStringList& quotes)
{
    QStringList cleaned;
    for (const QString& quote : quotes) {
        QString text = quote.trimmed();
        if (text.isEmpty())
            continue;
        // Cut before the test for repeats, so two long quotes that differ only past the limit
        // become one.
        if (text.size() > kMaxQuoteLength)
            text.truncate(kMaxQuoteLength);
        if (!cleaned.contains(text))
            cleaned.append(text);
    }
    // A list that says nothing new is the built-in one, which then keeps following the app's own quotes.
    if (cleaned.isEmpty() || cleaned == LifeQuotes::builtIn()) {
        // This saves and emits changed() by itself, so the return keeps listeners from being told
        // twice. The comparison heeds order: the built-in quotes rearranged count as a custom
        // list.
        resetLifeQuotes();
        return;
    }
    m_customLifeQuotes = cleaned;
    _saveOwnerValue(QStringLiteral("lifeQuotes"), [storage = &m_storage, quotes = m_customLifeQuotes] { storage->saveLifeQuotes(quotes); });
    emit changed();
}

void AppState::resetLifeQuotes()
{
    m_customLifeQuotes.reset();
    // An empty value is saved in place of the list, so the stored custom quotes do not outlast the
    // reset.
    _saveOwnerValue(QStringLiteral("lifeQuotes"), [storage = &m_storage] { storage->saveLifeQuotes(std::nullopt); });
    emit changed();
}

QString AppState::lifeCardQuote() const
{
    return LifeQuotes::pickForDay(lifeQuotes(), clockNow());
}
