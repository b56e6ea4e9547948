#pragma once

#include "remote_data_source.h"
#include "utils/date_time.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <chrono>
#include <optional>

// Reading the service's sync replies. Each reader throws SyncException with the message the user sees;
// they take no network state, so the fuzzer drives them directly.

// The reply object of a status other than 401: the parsed body when the status is below 400; otherwise
// the reply's "error" text, or 同步失败（<status>） without one or for a body that is not a JSON object.
QJsonObject readSyncReply(int status, const QByteArray& body);

// "serverTime" as an instant: nothing when absent, empty or unreadable; throws when present but not text.
OptDateTime readServerTime(const QJsonObject& reply, int status);

// A pull reply; elements that cannot be read are skipped, counted and logged.
PullResult readPullReply(const QJsonObject& reply, int status);

// A large pull reply cut for reading on several threads: the reply with its "records" array emptied, and
// runs of whole records ([begin, end) in the original text, about `parts` of them). None unless the text
// is one object holding a single "records" array under a plain key; such a reply is read whole.
struct PullReplyParts {
    QByteArray envelope;
    QList<std::pair<qsizetype, qsizetype>> runs;
};
std::optional<PullReplyParts> splitPullReply(const QByteArray& body, int parts);

// One run of a pull reply's records, read as readPullReply reads them; none when the run is not JSON.
struct PulledRun {
    QList<SyncRecord> records;
    int skipped = 0;
};
std::optional<PulledRun> readPulledRun(QByteArrayView run);

struct PushRejection {
    QString key;
    bool permanent = false;
};

// One push chunk's reply. `acceptedAll` when "accepted" is absent or null (every key of the chunk).
struct PushChunkReply {
    bool acceptedAll = false;
    QStringList accepted;
    QStringList purged;
    QList<PushRejection> rejected;
};
PushChunkReply readPushReply(const QJsonObject& reply, int status);

// 同步失败（<status>）
QString syncFailedMessage(int status);
