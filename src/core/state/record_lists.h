#pragma once

#include "services/storage_service.h"

#include <QCoro/QCoroTask>
#include <QJsonArray>
#include <QJsonObject>

// Saves and loads of the record lists that the storage service has no typed pair for yet (wish plans,
// focus sessions), through its generic per-user list coding.
template <typename R>
QCoro::Task<void> saveRecordList(StorageService& storage, const QString& key, const QList<R>& records)
{
    QJsonArray list;
    for (const R& record : records)
        list.append(record.toJson());
    return storage._saveListJson(storage._uk(key), list);
}

template <typename R> QCoro::Task<QList<R>> loadRecordList(StorageService& storage, QString key)
{
    const auto list = co_await storage._loadListJson(storage._uk(key));
    QList<R> out;
    if (!list)
        co_return out;
    for (const QJsonValue& element : *list) {
        if (!element.isObject())
            continue;
        if (auto record = R::fromJson(element.toObject()))
            out.append(std::move(*record));
    }
    co_return out;
}
