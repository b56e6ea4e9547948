/*
 * Writes the shared list cache and the queue of pending ticks as JSON text and reads them back.
 * For cache text, readSharedCacheText finds each list's task array by following brackets and
 * strings, has readRun parse the arrays on pool threads, and reads the remainder through
 * readSharedCache with the tasks cut out. Text that the scan cannot follow is decoded whole and
 * goes through readSharedCache too. A cache that cannot be read gives its failure as text, while
 * readSharedQueue throws.
 */
#include "shared_list_cache.h"

#include "models/json_fields.h"
#include "services/storage/json_worker.h"
#include "utils/app_exception.h"
#include "utils/json_text_writer.h"

#include <QCoro/QCoroFuture>
#include <QFuture>
#include <QJsonObject>
#include <QJsonParseError>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <QJsonValue>

namespace {

// Fills the cache member by member, so a throw midway leaves the earlier members filled;
// readSharedCache cleans up after it. Members of the wrong type are mostly skipped, but a wrong
// "lists" fails the read.
void readInto(const QJsonObject& root, SharedListCache& into)
{
    const QJsonValue lists = root.value(u"lists");
    // A missing or null "lists" reads as no lists; any other value that is not an array fails
    // before anything is stored.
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
            // The entry is made before any task is read, so a list with an empty array still has
            // its key.
            QMap<QString, SharedTask>& map = into.tasks[it.key()];
            for (const QJsonValue& element : it.value().toArray()) {
                if (!element.isObject())
                    continue;
                SharedTask task = SharedTask::fromJson(element.toObject());
                QString id = task.id;
                // Of two tasks with the same id, the later one stays.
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
    // An unset time is left out, and the reader then leaves the time it was given as it is.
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
        // The throw may come after the lists and some of the tasks are in, so these are emptied
        // rather than left half read.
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
        // A tick without a task id has nothing to apply to and is dropped.
        if (!tick.taskId.isEmpty())
            queue.append(std::move(tick));
    }
    return queue;
}

namespace {

qsizetype skipSpace(QStringView text, qsizetype i)
{
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\n' || text[i] == u'\r' || text[i] == u'\t'))
        ++i;
    return i;
}

// One past the end of the JSON value that starts at `i`; -1 when the text ends first. Only brackets and
// strings are followed: the parser checks the rest.
qsizetype valueEnd(QStringView text, qsizetype i)
{
    if (i >= text.size())
        return -1;
    int depth = 0;
    bool inString = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string.
            if (c == u'\\')
                ++i;
            else if (c == u'"') {
                inString = false;
                if (depth == 0)
                    return i + 1;
            }
            continue;
        }
        switch (c) {
        case u'"':
            inString = true;
            break;
        case u'{':
        case u'[':
            ++depth;
            break;
        case u'}':
        case u']':
            // A closing bracket at depth 0 belongs to the object or array around the value: for
            // 12} read from 0, the value ends at 2.
            if (depth == 0)
                return i;
            // The kinds of bracket are not matched, so [} counts as closed here and is left for
            // the parser to refuse.
            if (--depth == 0)
                return i + 1;
            break;
        case u',':
        case u' ':
        case u'\n':
        case u'\r':
        case u'\t':
            // Outside brackets, a comma or a space ends a bare value such as 12 or true.
            if (depth == 0)
                return i;
            break;
        default:
            break;
        }
    }
    // A bare value may run to the end of the text; an open bracket or string may not.
    return depth == 0 && !inString ? i : -1;
}

// The key comes with its quotes on, and without a backslash the text between them is the key as it
// stands.
QString memberKey(QStringView rawKey, bool* ok)
{
    *ok = true;
    if (!rawKey.contains(u'\\'))
        return rawKey.mid(1, rawKey.size() - 2).toString();
    // The parser undoes the escapes, but a document needs an array or object at its top, so the
    // key is wrapped in brackets: "a\"b" is parsed as ["a\"b"] and gives a"b.
    const QJsonDocument decoded = QJsonDocument::fromJson(QString(u'[' + rawKey + u']').toUtf8());
    *ok = decoded.isArray() && decoded.array().at(0).isString();
    return decoded.array().at(0).toString();
}

// Walks the members of the object that starts at `i`: `valueAt(key, begin)` gives where each value ends
// (or -1). Returns one past the closing brace, or -1 when the scan fails.
template <typename ValueAt> qsizetype scanObject(QStringView text, qsizetype i, ValueAt valueAt)
{
    i = skipSpace(text, i);
    if (i >= text.size() || text[i] != u'{')
        return -1;
    i = skipSpace(text, i + 1);
    if (i < text.size() && text[i] == u'}')
        return i + 1;
    for (;;) {
        // A trailing comma fails here, since a closing brace is accepted only right after the
        // opening one or after a value.
        if (i >= text.size() || text[i] != u'"')
            return -1;
        const qsizetype keyEnd = valueEnd(text, i);
        if (keyEnd < 0)
            return -1;
        bool ok = false;
        const QString key = memberKey(text.mid(i, keyEnd - i), &ok);
        i = skipSpace(text, keyEnd);
        if (!ok || i >= text.size() || text[i] != u':')
            return -1;
        const qsizetype begin = skipSpace(text, i + 1);
        const qsizetype end = valueAt(key, begin);
        // Catches a failed scan (-1) and also a missing value: in {"a":} the value would end where
        // it begins.
        if (end <= begin)
            return -1;
        i = skipSpace(text, end);
        if (i < text.size() && text[i] == u',') {
            i = skipSpace(text, i + 1);
            continue;
        }
        if (i < text.size() && text[i] == u'}')
            return i + 1;
        return -1;
    }
}

// One list's tasks as read on a pool thread, or why they could not be read.
struct TaskRun {
    QString listId;
    QMap<QString, SharedTask> tasks;
    std::optional<QString> failure;
};

// Must read an array as readInto does, so that both ways in give the same tasks. Parse errors and
// throwing records alike become the failure text, which the caller checks once all runs are in.
TaskRun readRun(QString listId, QString json)
{
    TaskRun run{std::move(listId), {}, {}};
    try {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            throw FormatException(error.errorString().toStdString());
        for (const QJsonValue& element : document.array()) {
            if (!element.isObject())
                continue;
            SharedTask task = SharedTask::fromJson(element.toObject());
            QString id = task.id;
            run.tasks.insert(std::move(id), std::move(task));
        }
    } catch (const std::exception& error) {
        run.failure = QString::fromUtf8(error.what());
    }
    return run;
}

} // namespace

QCoro::Task<SharedCacheRead> readSharedCacheText(QString text)
{
    // Each list's tasks go to a pool thread as soon as the scan has found them; this thread reads the rest.
    QList<QFuture<TaskRun>> runs;
    // Both stay at -1 when there is no "tasks" object, which sends the text to the whole read
    // below.
    qsizetype tasksBegin = -1;
    qsizetype tasksEnd = -1;
    bool repeatedTasks = false;
    const QStringView view(text);
    const auto startRun = [&](const QString& listId, qsizetype begin) {
        const qsizetype end = valueEnd(view, begin);
        // A value that is not an array starts no run, just as readInto skips it, but its end is
        // still given so that the scan goes on.
        if (end > begin && view[begin] == u'[')
            runs.append(QtConcurrent::run(readRun, listId, text.mid(begin, end - begin)));
        return end;
    };
    // Only members of the root reach this callback: a "tasks" key nested deeper is passed over by
    // valueEnd.
    const qsizetype rootEnd = scanObject(view, 0, [&](const QString& key, qsizetype begin) {
        if (key == u"tasks" && tasksBegin >= 0)
            repeatedTasks = true;
        if (key == u"tasks" && begin < view.size() && view[begin] == u'{' && tasksBegin < 0) {
            tasksBegin = begin;
            tasksEnd = scanObject(view, begin, startRun);
            return tasksEnd;
        }
        return valueEnd(view, begin);
    });

    SharedCacheRead read;
    // Any doubt about the shape, from a missing "tasks" to text after the closing brace, leads to
    // one parse of the whole text, after the started runs are waited for and their results
    // dropped.
    if (rootEnd < 0 || tasksEnd < 0 || repeatedTasks || skipSpace(view, rootEnd) != view.size()) {
        // Not of the shape this writer makes: read whole.
        for (QFuture<TaskRun>& run : runs)
            co_await run;
        QJsonDocument document;
        try {
            // The text is given away here, so view must not be read after this.
            document = co_await JsonWorker::decode(std::move(text));
        } catch (const std::exception& error) {
            read.failure = QString::fromUtf8(error.what());
            co_return read;
        }
        read.failure = readSharedCache(document, read.data);
        co_return read;
    }

    // {"lists":[],"tasks":{"a":[]}} becomes {"lists":[],"tasks":{}}: still a full cache, so
    // readSharedCache can read it.
    const QString skeleton = text.left(tasksBegin) + QStringLiteral("{}") + text.mid(tasksEnd);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(skeleton.toUtf8(), &error);
    // The runs are gathered before the parse error is looked at, so that none is still working
    // when this returns.
    QList<TaskRun> results;
    for (QFuture<TaskRun>& run : runs)
        results.append(co_await run);
    if (error.error != QJsonParseError::NoError) {
        read.failure = error.errorString();
        co_return read;
    }
    // The assignment is also the test: a text means failure, nullopt means go on.
    if ((read.failure = readSharedCache(document, read.data)))
        co_return read;
    for (TaskRun& run : results) {
        if (run.failure) {
            // Records come before everything but the lists: a whole read would have kept nothing.
            read.data = SharedListCache();
            read.failure = run.failure;
            co_return read;
        }
        // Empty runs are put in too, so a list without tasks keeps its key here as well.
        read.data.tasks.insert(run.listId, std::move(run.tasks));
    }
    co_return read;
}
