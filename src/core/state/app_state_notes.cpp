/*
 * Keeps inspiration notes and focus sessions: reads, adds, edits, deletes and restores them, and
 * turns a note into an item. Deleting only stamps deletedAt, so the record stays in its list, the
 * readers pass over it and restoring clears the stamp. Additions and edits build the whole record
 * first and ask _takes before the list is touched, so a refusal leaves the list as it was. The
 * change is then persisted and announced with changed(). The object may be destroyed while a save
 * is suspended, so a QPointer made before the wait guards what follows.
 */
#include "app_state.h"
#include "utils/clock.h"
#include "utils/ids.h"

#include <QPointer>
#include <algorithm>
#include <limits>

// ---- Inspiration notes --------------------------------------------------------------------------------------

qsizetype AppState::_indexOfVisibleInspiration(const QString& id) const
{
    // Gives -1 for an unknown id and for a deleted note alike. The index holds only until the list
    // changes, so it has to be looked up again after a co_await.
    for (qsizetype i = 0; i < m_inspirations.size(); ++i) {
        if (m_inspirations.at(i).id == id && !m_inspirations.at(i).deletedAt)
            return i;
    }
    return -1;
}

// Returns the visible notes newest first, with undated ones last. Notes from 10:00, 12:00 and one
// without a date come out as 12:00, 10:00, undated. The pointers refer into m_inspirations, which
// is not changed before the copies are made.
QList<Inspiration> AppState::inspirations() const
{
    // Each moment is converted once: comparing local date-times converts both on every comparison.
    QList<std::pair<qint64, const Inspiration*>> notes;
    for (const Inspiration& note : m_inspirations) {
        if (!note.deletedAt)
            notes.append({note.createdAt.isNull() ? std::numeric_limits<qint64>::min()
                                                  : note.createdAt.toMicrosSinceEpoch(),
                          &note});
    }
    // The operands are swapped to sort descending; being stable, the sort leaves notes of the same
    // moment in list order.
    std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    QList<Inspiration> out;
    out.reserve(notes.size());
    for (const auto& note : std::as_const(notes))
        out.append(*note.second);
    return out;
}

std::optional<Inspiration> AppState::inspirationById(const QString& id) const
{
    const qsizetype i = _indexOfVisibleInspiration(id);
    return i < 0 ? std::nullopt : std::optional<Inspiration>(m_inspirations.at(i));
}

int AppState::inspirationCount() const
{
    return int(std::count_if(m_inspirations.cbegin(), m_inspirations.cend(),
                             [](const Inspiration& note) { return !note.deletedAt; }));
}

// A refused note comes back with its id cleared, which is how the caller tells it from a stored
// one.
QCoro::Task<Inspiration> AppState::addInspiration(QString text)
{
    Inspiration note(newUuidV4(), Inspiration::normalizeTitle(text), clockNow());
    note.dirty = true;
    if (!_takes(-1, note)) {
        note.id.clear();
        co_return note;
    }
    m_inspirations.append(note);
    QPointer<AppState> self(this);
    co_await _persistInspirations();
    if (self)
        emit changed();
    co_return note;
}

// Returns false for a missing note, a deleted one and a refused edit. The edit is made on a copy,
// so a refused text never reaches the stored note.
QCoro::Task<bool> AppState::updateInspiration(QString id, QString text)
{
    const qsizetype i = _indexOfVisibleInspiration(id);
    if (i < 0)
        co_return false;
    Inspiration note = m_inspirations.at(i);
    note.title = Inspiration::normalizeTitle(text);
    note.updatedAt = clockNow();
    note.dirty = true;
    if (!_takes(i, note))
        co_return false;
    m_inspirations[i] = std::move(note);
    QPointer<AppState> self(this);
    co_await _persistInspirations();
    if (self)
        emit changed();
    co_return true;
}

QCoro::Task<std::optional<Inspiration>> AppState::deleteInspiration(QString id)
{
    const qsizetype i = _indexOfVisibleInspiration(id);
    if (i < 0)
        co_return std::nullopt;
    const DateTime now = clockNow();
    Inspiration& note = m_inspirations[i];
    note.deletedAt = now;
    note.updatedAt = now;
    note.dirty = true;
    // Copied before the wait, because the list may change during the save and leave the reference
    // dangling. The copy is made after the stamps, so it carries deletedAt.
    const Inspiration deleted = note;
    QPointer<AppState> self(this);
    co_await _persistInspirations();
    if (self)
        emit changed();
    co_return deleted;
}

// Looks among deleted notes too, since that is where the note normally is. If it is still stored,
// only its stamps change and the text passed in is ignored; if it is gone, the passed note itself
// is added again.
QCoro::Task<void> AppState::restoreInspiration(Inspiration note)
{
    const DateTime now = clockNow();
    const auto stored = std::find_if(m_inspirations.begin(), m_inspirations.end(),
                                     [&note](const Inspiration& other) { return other.id == note.id; });
    if (stored == m_inspirations.end()) {
        note.deletedAt.reset();
        note.updatedAt = now;
        note.dirty = true;
        // Purged meanwhile: it comes back as one more.
        if (!_takes(-1, note))
            co_return;
        m_inspirations.append(note);
    } else if (!stored->deletedAt) {
        co_return;
    } else {
        // Not weighed: a deleted note already counts towards the list, so bringing it back adds no
        // record.
        stored->deletedAt.reset();
        stored->updatedAt = now;
        stored->dirty = true;
    }
    QPointer<AppState> self(this);
    co_await _persistInspirations();
    if (self)
        emit changed();
}

// The first line becomes the item's title and the rest its note: "Tea\ngreen\nloose" gives the
// title "Tea" and the note "green\nloose". If the first line is blank but text follows, the title
// falls back to 灵感. The item is added before the note is deleted, so a failed addition does not
// lose the note.
QCoro::Task<std::optional<InspirationConversion>> AppState::convertInspirationToItem(QString id)
{
    const std::optional<Inspiration> note = inspirationById(id);
    if (!note || note->title.trimmed().isEmpty())
        co_return std::nullopt;
    QStringList lines = note->title.split(u'\n');
    const QString first = lines.takeFirst().trimmed();
    const QString rest = lines.join(u'\n').trimmed();
    NewItemFields fields;
    if (!rest.isEmpty())
        fields.note = rest;

    // Named arguments only: g++ 12 destroys a temporary made inside a co_await expression twice.
    const QString title = first.isEmpty() ? QStringLiteral("灵感") : first;
    QPointer<AppState> self(this);
    const Item item = co_await addItem(title, fields);
    // An item without an id was not added, so the note stays where it is.
    if (!self || item.id.isEmpty())
        co_return std::nullopt;
    // The note may have changed while the item was saved; look it up again.
    std::optional<InspirationConversion> result(InspirationConversion{item, *note});
    const qsizetype i = _indexOfVisibleInspiration(id);
    // Deleted during the save: the new item stands, and the result goes back with the note as it
    // was read at the start.
    if (i < 0)
        co_return result;
    const DateTime now = clockNow();
    Inspiration& stored = m_inspirations[i];
    stored.deletedAt = now;
    stored.updatedAt = now;
    stored.dirty = true;
    // The stored note, with its delete stamp and any edit made during the wait, replaces the
    // earlier reading.
    result->removed = stored;
    co_await _persistInspirations();
    if (self)
        emit changed();
    co_return result;
}

// ---- Focus sessions ------------------------------------------------------------------------------------------

qsizetype AppState::_indexOfVisibleFocusSession(const QString& id) const
{
    for (qsizetype i = 0; i < m_focusSessions.size(); ++i) {
        if (m_focusSessions.at(i).id == id && !m_focusSessions.at(i).deletedAt)
            return i;
    }
    return -1;
}

// Keeps list order; unlike inspirations(), nothing is sorted.
QList<FocusSession> AppState::focusSessions() const
{
    QList<FocusSession> out;
    for (const FocusSession& session : m_focusSessions) {
        if (!session.deletedAt)
            out.append(session);
    }
    return out;
}

// Gives a quadrant only for an item target whose item is still visible; other kinds, an empty id
// or a deleted item give none.
std::optional<Quadrant> AppState::_quadrantOfTarget(const std::optional<FocusTarget>& target) const
{
    if (!target || target->kind != FocusTargetKind::item || target->id.isEmpty())
        return std::nullopt;
    const qsizetype i = _indexOfVisibleItem(target->id);
    return i < 0 ? std::nullopt : std::optional<Quadrant>(m_items.at(i).quadrant);
}

// Minutes are clamped from 0 to maxMinutes, so -5 is stored as 0, and a missing completedAt
// becomes now. The quadrant is copied from the target item at this moment, so moving the item
// later does not by itself change the session. A refused session returns with an empty id.
QCoro::Task<FocusSession> AppState::addFocusSession(NewFocusSession fields)
{
    const DateTime now = clockNow();
    FocusSessionInit init;
    init.id = newUuidV4();
    init.completedAt = fields.completedAt.value_or(now);
    init.minutes = std::clamp(fields.minutes, 0, FocusSession::maxMinutes);
    init.mode = fields.mode;
    init.startedAt = fields.startedAt;
    init.target = fields.target;
    init.itemId = fields.itemId;
    init.itemTitle = fields.itemTitle;
    FocusSession session(init);
    session.quadrant = _quadrantOfTarget(session.target);
    session.dirty = true;
    session.updatedAt = now;
    if (!_takes(-1, session)) {
        session.id.clear();
        co_return session;
    }
    m_focusSessions.append(session);
    QPointer<AppState> self(this);
    co_await _persistFocusSessions();
    if (self)
        emit changed();
    co_return session;
}

// Works the end out from the start, so 25 minutes from 09:00 complete at 09:25, and leaves
// weighing and saving to addFocusSession.
QCoro::Task<FocusSession> AppState::addManualFocusSession(int minutes, DateTime startedAt,
                                                          std::optional<FocusTarget> target)
{
    NewFocusSession fields;
    fields.minutes = minutes;
    fields.startedAt = startedAt;
    fields.completedAt = startedAt.addMinutes(minutes);
    fields.mode = FocusMode::manual;
    fields.target = std::move(target);
    co_return co_await addFocusSession(fields);
}

QCoro::Task<bool> AppState::updateFocusSession(QString id, int minutes, DateTime startedAt,
                                               std::optional<FocusTarget> target)
{
    const qsizetype i = _indexOfVisibleFocusSession(id);
    if (i < 0)
        co_return false;
    const DateTime now = clockNow();
    const FocusSession& old = m_focusSessions.at(i);
    // An edit keeps at least one minute, where an addition may have 0: 0 minutes from 09:00
    // becomes 1 and ends at 09:01.
    const int clamped = std::clamp(minutes, 1, FocusSession::maxMinutes);
    const bool sameTarget = target ? target->sameAs(old.target) : !old.target;

    // The session is built anew rather than copied, so a field that must survive an edit has to be
    // carried over from `old` here.
    FocusSessionInit init;
    init.id = old.id;
    init.startedAt = startedAt;
    init.completedAt = startedAt.addMinutes(clamped);
    init.minutes = clamped;
    init.mode = old.mode;
    init.target = target;
    // With the target unchanged, the quadrant recorded earlier is kept even if the item has since
    // moved or been deleted; only a new target is looked up.
    init.quadrant = sameTarget ? old.quadrant : _quadrantOfTarget(target);
    init.editedAt = now;
    init.dirty = true;
    init.updatedAt = now;
    init.extra = old.extra;
    const FocusSession session(init);
    if (!_takes(i, session))
        co_return false;
    m_focusSessions[i] = session;
    QPointer<AppState> self(this);
    co_await _persistFocusSessions();
    if (self)
        emit changed();
    co_return true;
}

// Returns the session as it was before the delete stamp, ready to be handed to
// restoreFocusSession.
QCoro::Task<std::optional<FocusSession>> AppState::deleteFocusSession(QString id)
{
    const qsizetype i = _indexOfVisibleFocusSession(id);
    if (i < 0)
        co_return std::nullopt;
    const DateTime now = clockNow();
    const FocusSession previous = m_focusSessions.at(i);
    FocusSessionChanges changes;
    changes.deletedAt = now;
    changes.updatedAt = now;
    changes.dirty = true;
    m_focusSessions[i] = previous.copyWith(changes);
    QPointer<AppState> self(this);
    co_await _persistFocusSessions();
    if (self)
        emit changed();
    co_return previous;
}

// Writes the passed session back whole, where restoring a note only changes the stored one's
// stamps. A session that is already visible is left alone, so a second restore does not overwrite
// later edits.
QCoro::Task<void> AppState::restoreFocusSession(FocusSession session)
{
    const auto stored = std::find_if(m_focusSessions.begin(), m_focusSessions.end(),
                                     [&session](const FocusSession& other) { return other.id == session.id; });
    if (stored != m_focusSessions.end() && !stored->deletedAt)
        co_return;
    FocusSessionChanges changes;
    changes.clearDeleted = true;
    changes.dirty = true;
    changes.updatedAt = clockNow();
    const FocusSession restored = session.copyWith(changes);
    if (stored == m_focusSessions.end()) {
        // Purged meanwhile: it comes back as one more.
        if (!_takes(-1, restored))
            co_return;
        m_focusSessions.append(restored);
    } else {
        *stored = restored;
    }
    QPointer<AppState> self(this);
    co_await _persistFocusSessions();
    if (self)
        emit changed();
}
