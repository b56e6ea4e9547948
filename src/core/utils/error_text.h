#pragma once

#include <QNetworkReply>
#include <QString>
#include <exception>

struct QJsonParseError;

// The one mapping from a failure to a short Chinese sentence for the user. Never throws, never empty.
QString friendlyError(const std::exception& failure);
// Anything thrown, as caught by catch (...) with std::current_exception(); a null pointer is allowed.
QString friendlyError(const std::exception_ptr& failure);
// A failed request: the reply's error code, its HTTP status (0 when none) and its reason phrase.
QString friendlyError(QNetworkReply::NetworkError error, int httpStatus = 0, const QString& reason = {});
QString friendlyError(const QNetworkReply& reply);
QString friendlyError(const QJsonParseError& error);
// Why the store could not be read or written, for a sentence that goes on to say what the user can do:
// 「磁盘空间已满」 for a full disk, else 「读写本机数据出错」.
QString storeFailureReason(const std::exception_ptr& failure);
