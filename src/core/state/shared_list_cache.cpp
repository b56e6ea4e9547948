#include "shared_list_cache.h"

#include "models/json_fields.h"
#include "utils/app_exception.h"
#include "utils/json_text_writer.h"

#include <QJsonObject>
#include <QJsonValue>

namespace {

void readInto(const QJsonObject& root, SharedListCache& into)
{
    const QJsonValue lists = root.value(u"lists");
    if (!lists.isUndefined() && !lists.isNull() && !lists.isArray())
        throw FormatException("\"lists\" is not a list");
    QList<SharedList> readLists;
    for (const QJsonValue& element : lists.toArray()) {
        if (element.isObject())
            readLists.append(SharedList::fromJson(element.toObject()));
    }
    into.lists = std::move(readLists);

    if (const QJsonValue tasks = root.value(u"tasks"); tasks.isObject()) {
        const QJsonObject byList = tasks.toObject();
        for (auto it = byList.begin(); it != byList.end(); ++it) {
            if (!it.value().isArray())
                continue;
            QMap<QString, SharedTask>& map = into.tasks[it.key()];
            for (const QJsonValue& element : it.value().toArray()) {
                if (!element.isObject())
                    continue;
                SharedTask task = SharedTask::fromJson(element.toObject());
                QString id = task.id;
                map.insert(std::move(id), std::move(task));
            }
        }
    }

    if (const QJsonValue seqs = root.value(u"seqs"); seqs.isObject()) {
        const QJsonObject byList = seqs.toObject();
        for (auto it = byList.begin(); it != byList.end(); ++it) {
            if (it.value().isDouble())
                into.seqs.insert(it.key(), truncatedInteger(it.value().toDouble()));
        }
    }

    if (const QJsonValue people = root.value(u"people"); people.isObject()) {
        const QJsonObject byId = people.toObject();
        for (auto it = byId.begin(); it != byId.end(); ++it) {
            if (it.value().isString())
                into.people.insert(it.key(), it.value().toString());
        }
    }

    const QJsonValue maxLists = root.value(u"maxLists");
    into.maxLists = maxLists.isDouble() ? truncatedInt(maxLists.toDouble()) : 5;

    if (const QJsonValue syncedAt = root.value(u"syncedAt"); syncedAt.isDouble())
        into.syncedAt = DateTime::localFromMSecs(truncatedInteger(syncedAt.toDouble()));
}

} // namespace

QString encodeSharedCache(const SharedListCache& cache)
{
    JsonTextWriter out;
    out.beginObject();
    out.key(u"lists").beginArray();
    for (const SharedList& list : cache.lists)
        list.writeJson(out);
    out.endArray();
    out.key(u"tasks").beginObject();
    for (auto it = cache.tasks.begin(); it != cache.tasks.end(); ++it) {
        out.key(it.key()).beginArray();
        for (const SharedTask& task : it.value())
            task.writeJson(out);
        out.endArray();
    }
    out.endObject();
    out.key(u"seqs").beginObject();
    for (auto it = cache.seqs.begin(); it != cache.seqs.end(); ++it)
        out.key(it.key()).number(it.value());
    out.endObject();
    out.key(u"people").beginObject();
    for (auto it = cache.people.begin(); it != cache.people.end(); ++it)
        out.key(it.key()).text(QStringView(it.value()));
    out.endObject();
    out.key(u"maxLists").number(cache.maxLists);
    if (cache.syncedAt && cache.syncedAt->isValid())
        out.key(u"syncedAt").number(cache.syncedAt->toMSecsSinceEpoch());
    out.endObject();
    return out.take();
}

std::optional<QString> readSharedCache(const QJsonDocument& document, SharedListCache& into)
{
    try {
        if (!document.isObject())
            throw FormatException("the cache is not an object");
        readInto(document.object(), into);
        return std::nullopt;
    } catch (const std::exception& error) {
        into.lists.clear();
        into.tasks.clear();
        into.seqs.clear();
        return QString::fromUtf8(error.what());
    }
}

QString encodeSharedQueue(const QList<SharedPendingDone>& queue)
{
    JsonTextWriter out;
    out.beginArray();
    for (const SharedPendingDone& tick : queue)
        tick.writeJson(out);
    out.endArray();
    return out.take();
}

QList<SharedPendingDone> readSharedQueue(const QJsonDocument& document)
{
    if (!document.isArray())
        throw FormatException("the queue is not a list");
    QList<SharedPendingDone> queue;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            continue;
        SharedPendingDone tick = SharedPendingDone::fromJson(element.toObject());
        if (!tick.taskId.isEmpty())
            queue.append(std::move(tick));
    }
    return queue;
}
