#pragma once

#include "sync_record.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

// What a device keeps of the pulled records it did not take, per account and bounded: not their texts (every
// one stays on the service), but the keys it has told the user of, so that each is told once, and, per kind,
// where the pull must go back to for those refused only because their list was full, with the least room one
// of them needs. Once the list has that room the pass pulls again from there, and what fits comes in.
class SetAsideLedger final {
public:
    // The newest keys told are kept, at most this many and this much text (ids are up to 256 characters).
    static constexpr qsizetype kToldKeys = 1000;
    static constexpr qsizetype kTextBytes = 128 * 1024;

    // The records of one kind refused for a full list.
    struct Waiting {
        std::optional<qint64> since; // the cursor their pull started from; none: the start
        // The least room one of them needs: bytes free and a free place in the list (a record it does not
        // hold yet), or bytes free alone (a held record that grows); -1 when none of that sort waits.
        qsizetype newBytes = -1;
        qsizetype growBytes = -1;
    };

    // An unreadable or missing text gives an empty ledger.
    static SetAsideLedger fromText(const QString& text);
    QString toText() const;

    // Notes a record the pass set aside, pulled in the page that ended at `cursor`. True when the user is to
    // hear of it: a key not told before, on a page past everything pulled before a pull went back.
    bool noteSetAside(const QString& key, const std::optional<qint64>& cursor);
    // A record refused only because its list of `entity` had no room for it.
    void noteWaiting(SyncEntity entity, const std::optional<qint64>& since, bool newRecord, qsizetype bytes);
    // The record was taken after all: it is told again should it be set aside later.
    void forget(const QString& key);
    bool told(const QString& key) const { return m_toldSet.contains(key); }

    const std::map<SyncEntity, Waiting>& waiting() const { return m_waiting; }
    // The pass goes back for them: the ones that still do not fit are noted again as it pulls them.
    void stopWaiting(SyncEntity entity);
    // A pull goes back to an earlier cursor: what it pulls up to `cursor` again was told when first pulled.
    void pulledAgainUpTo(qint64 cursor);

    const QStringList& toldKeys() const { return m_told; }
    bool isEmpty() const { return m_told.isEmpty() && m_waiting.empty() && !m_quietThrough; }
    // Changed since it was read or last saved.
    bool changed() const { return m_changed; }
    void markSaved() { m_changed = false; }

private:
    QStringList m_told; // oldest first
    QSet<QString> m_toldSet;
    qsizetype m_toldBytes = 0;
    std::map<SyncEntity, Waiting> m_waiting;
    std::optional<qint64> m_quietThrough;
    bool m_changed = false;
};
