/*
 * Chooses the positions of stored rows to load first, reading their JSON text without building
 * objects. The list is cut into runs scanned on pool threads; each run marks the rows it takes and
 * notes the old completions it leaves out. The results are then merged, and the first and last
 * completion of each old day and the children of taken rows are added. A row that cannot be read
 * plainly is taken rather than lost. The field views point into the rows' text, which must stay
 * unchanged until the pick is done.
 */
#include "first_screen_rows.h"

#include "services/storage/prefs_store.h"

#include <QByteArrayView>
#include <QFuture>
#include <QHash>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace {

// The few fields of one stored item the choice looks at, as their raw text (empty for null or absent).
struct RowFields {
    QByteArrayView id;
    QByteArrayView parentId;
    QByteArrayView status;
    QByteArrayView completedAt;
    QByteArrayView updatedAt;
    QByteArrayView deadline;
    QByteArrayView scheduledAt;
    bool deleted = false;
    bool planned = false;
};

// A forward scan over one compact JSON object; false for anything it does not read plainly.
class RowScan {
public:
    RowScan(const char* begin, const char* end) : m_p(begin), m_end(end) {}

    // Reads the whole object, and trailing text fails it too. On false the output may be partly
    // filled: pickRun then takes the row and still uses an id that was read before the failure.
    bool fields(RowFields& out)
    {
        blanks();
        if (!take('{'))
            return false;
        blanks();
        if (take('}'))
            return false; // an item has fields
        for (;;) {
            QByteArrayView key;
            if (!string(key))
                return false;
            blanks();
            if (!take(':'))
                return false;
            blanks();
            if (!field(key, out))
                return false;
            blanks();
            if (take('}'))
                break;
            if (!take(','))
                return false;
            blanks();
        }
        blanks();
        return m_p == m_end;
    }

private:
    bool field(QByteArrayView key, RowFields& out)
    {
        QByteArrayView* text = nullptr;
        if (key == "id")
            text = &out.id;
        else if (key == "parentId")
            text = &out.parentId;
        else if (key == "status")
            text = &out.status;
        else if (key == "completedAt")
            text = &out.completedAt;
        else if (key == "updatedAt")
            text = &out.updatedAt;
        else if (key == "deadline")
            text = &out.deadline;
        else if (key == "scheduledAt")
            text = &out.scheduledAt;
        // Empty stands for null or absent, so an empty string fails the row instead of passing for
        // a missing value. A number or an object fails it too.
        if (text) {
            if (null()) {
                *text = {};
                return true;
            }
            return string(*text) && !text->isEmpty();
        }
        // For these two keys it is enough that the value is not null; its content is skipped like
        // that of an unknown key.
        const bool isNull = null();
        if (key == "deletedAt")
            out.deleted = !isNull;
        else if (key == "wishPlan")
            out.planned = !isNull;
        return isNull || skipValue();
    }

    void blanks()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }
    bool take(char c)
    {
        if (m_p == m_end || *m_p != c)
            return false;
        ++m_p;
        return true;
    }
    bool null()
    {
        if (m_end - m_p >= 4 && QByteArrayView(m_p, 4) == "null") {
            m_p += 4;
            return true;
        }
        return false;
    }
    // A string without escapes (an escaped one is not compared byte for byte here).
    bool string(QByteArrayView& out)
    {
        if (!take('"'))
            return false;
        const char* const begin = m_p;
        while (m_p != m_end && *m_p != '"') {
            if (*m_p == '\\')
                return false;
            ++m_p;
        }
        if (m_p == m_end)
            return false;
        out = QByteArrayView(begin, m_p - begin);
        ++m_p;
        return true;
    }
    // Any value, strings with escapes included.
    bool skipValue()
    {
        // Counts open brackets without matching their kinds: in {"a":[1,2]} the depth goes 1, 2,
        // 1, 0, and the scan stops just past the last brace.
        int depth = 0;
        do {
            if (m_p == m_end)
                return false;
            const char c = *m_p;
            if (c == '"') {
                ++m_p;
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string. The length test keeps a backslash at the very end from stepping past
                // m_end.
                while (m_p != m_end && *m_p != '"')
                    m_p += (*m_p == '\\' && m_end - m_p > 1) ? 2 : 1;
                if (!take('"'))
                    return false;
            } else if (c == '{' || c == '[') {
                ++depth;
                ++m_p;
            } else if (c == '}' || c == ']') {
                if (--depth < 0)
                    return false;
                ++m_p;
            } else if (depth == 0 && c == ',') {
                return false;
            } else {
                ++m_p;
                // A bare value at the top ends before the next comma or brace.
                if (depth == 0) {
                    // The comma or brace is left in place for fields() to read.
                    while (m_p != m_end && *m_p != ',' && *m_p != '}')
                        ++m_p;
                    return true;
                }
            }
        } while (depth > 0);
        return true;
    }

    const char* m_p;
    const char* const m_end;
};

// A local wall time as written for items ("yyyy-MM-ddTHH:mm:ss" and a fraction): its text sorts as the time.
bool isPlainWallTime(QByteArrayView text)
{
    // The length is tested first, so the fixed positions can be read. "2024-05-06T07:08:09.123"
    // passes, while the same time ending in Z or +08:00 fails below.
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return false;
    for (qsizetype i = 19; i < text.size(); ++i) {
        if (text[i] != '.' && (text[i] < '0' || text[i] > '9'))
            return false; // a zone or an offset
    }
    return true;
}

// The earliest and latest completion of one calendar day, by row position.
struct DayEnds {
    QByteArrayView earliestAt;
    qsizetype earliest = -1;
    QByteArrayView latestAt;
    qsizetype latest = -1;
};

} // namespace

// For 2024-05-10 the two bounds are 2024-05-12 and 2024-05-08. Both are ten-character ISO dates,
// so they compare as text with the first ten characters of a stored time.
FirstScreenRows::Bounds FirstScreenRows::boundsFor(QDate today)
{
    return Bounds{today.addDays(2).toString(Qt::ISODate).toLatin1(),
                  today.addDays(-2).toString(Qt::ISODate).toLatin1()};
}

namespace {

// What the scan of a run of rows found.
struct RunPick {
    // Taken flags and parents are indexed from the run's first row, whereas the positions in
    // doneDays count from the start of the whole list.
    QList<bool> taken;
    QList<QByteArrayView> parents;
    QSet<QByteArrayView> takenIds;
    QHash<QByteArrayView, DayEnds> doneDays;
};

// Widens the day's range to include this time; the key is the date part, so the caller must have
// checked the format. On equal times the position noted first stays. pick calls this again with
// the ends of each run to merge them.
void noteDoneDay(QHash<QByteArrayView, DayEnds>& days, QByteArrayView at, qsizetype position)
{
    DayEnds& ends = days[at.first(10)];
    if (ends.earliest < 0 || at < ends.earliestAt) {
        ends.earliestAt = at;
        ends.earliest = position;
    }
    if (ends.latest < 0 || at > ends.latestAt) {
        ends.latestAt = at;
        ends.latest = position;
    }
}

RunPick pickRun(const StoredListRows& rows, const FirstScreenRows::Bounds& bounds, qsizetype begin, qsizetype end)
{
    RunPick out;
    out.taken.resize(end - begin);
    out.parents.resize(end - begin);
    for (qsizetype i = begin; i < end; ++i) {
        const auto [from, to] = rows.spans.at(i);
        RowFields f;
        RowScan scan(rows.text.constData() + from, rows.text.constData() + to);
        // Taking is the default: a row can be left out just when it was read fully, has an id, and
        // is neither deleted nor planned.
        bool take = true;
        if (scan.fields(f) && !f.id.isEmpty() && !f.deleted && !f.planned) {
            out.parents[i - begin] = f.parentId;
            if (f.status == "done") {
                // An item done without a completion time counts as completed when it was last changed.
                const QByteArrayView at = f.completedAt.isEmpty() ? f.updatedAt : f.completedAt;
                // With doneFrom 2024-05-08 a completion on 2024-05-07 is left out and noted for
                // its day, and one on 2024-05-08 is taken. A time with a zone cannot be compared
                // as text, so its row is taken.
                if (isPlainWallTime(at) && at.first(10) < bounds.doneFrom) {
                    take = false;
                    noteDoneDay(out.doneDays, at, i);
                }
            } else if (f.status == "todo") {
                const auto later = [&bounds](QByteArrayView time) {
                    return time.isEmpty() || (isPlainWallTime(time) && time.first(10) >= bounds.dueBefore);
                };
                take = !later(f.scheduledAt) || !later(f.deadline);
            }
        }
        if (take) {
            out.taken[i - begin] = true;
            if (!f.id.isEmpty())
                out.takenIds.insert(f.id);
        }
    }
    return out;
}

} // namespace

QList<qsizetype> FirstScreenRows::pick(const StoredListRows& rows, const Bounds& bounds)
{
    const qsizetype count = rows.spans.size();
    // Runs of rows side by side, each scanned on its own.
    const int runs =
        int(std::clamp<qsizetype>(count / 2000, 1, std::max(1, QThreadPool::globalInstance()->maxThreadCount())));
    // Below 4000 rows there is a single run; 9000 rows give 9000 / 2000 = 4, if the pool allows
    // that many threads.
    QList<QFuture<RunPick>> scans;
    for (int r = 0; r < runs; ++r) {
        // Neighbouring runs share a border, so no row is missed or scanned twice: 5001 rows in 2
        // runs give 0 to 2500 and 2500 to 5001.
        const qsizetype begin = count * r / runs;
        const qsizetype end = count * (r + 1) / runs;
        auto scanRun = [&rows, &bounds, begin, end] { return pickRun(rows, bounds, begin, end); };
        scans.append(QtConcurrent::run(scanRun));
    }
    QList<RunPick> picks;
    // Waits for the runs in list order, which lets their flags be appended below so that an index
    // is again a row position.
    for (QFuture<RunPick>& scan : scans)
        picks.append(scan.result());
    QSet<QByteArrayView> takenIds;
    QHash<QByteArrayView, DayEnds> doneDays;
    for (const RunPick& run : std::as_const(picks)) {
        takenIds.unite(run.takenIds);
        for (auto it = run.doneDays.cbegin(); it != run.doneDays.cend(); ++it) {
            // A day can stretch over several runs, so its ends are found again from the ends of
            // each run.
            noteDoneDay(doneDays, it->earliestAt, it->earliest);
            noteDoneDay(doneDays, it->latestAt, it->latest);
        }
    }
    QList<bool> taken;
    QList<QByteArrayView> parents;
    taken.reserve(count);
    parents.reserve(count);
    for (const RunPick& run : std::as_const(picks)) {
        taken.append(run.taken);
        parents.append(run.parents);
    }
    // Keeps the first and last completion of each old day; a day with a single one marks the same
    // row twice.
    for (const DayEnds& ends : std::as_const(doneDays)) {
        taken[ends.earliest] = true;
        taken[ends.latest] = true;
    }
    QList<qsizetype> out;
    for (qsizetype i = 0; i < count; ++i) {
        // A child comes along with its taken parent. The ids are those gathered by the scans, so a
        // row added as the end of a day, or as a child itself, does not bring its own children.
        if (taken.at(i) || (!parents.at(i).isEmpty() && takenIds.contains(parents.at(i))))
            out.append(i);
    }
    return out;
}
