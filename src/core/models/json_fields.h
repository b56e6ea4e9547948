#pragma once

#include "enum_names.h"
#include "utils/date_time.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Reads the known keys of one record's JSON object by the shared record rules: absent keys and null give
// the caller's default, numbers are truncated towards zero, and a value of the wrong JSON type marks the
// whole read as failed (the first such key is named in error()). Enum names and date-time texts that match
// nothing never fail: they count as absent.
class JsonFieldReader final {
public:
    explicit JsonFieldReader(const QJsonObject& object) : m_object(object) {}

    const QJsonObject& object() const { return m_object; }
    bool contains(QStringView key) const { return m_object.contains(key); }
    // Present and not null.
    bool hasValue(QStringView key) const;

    std::optional<QString> optText(QStringView key);
    QString text(QStringView key, const QString& fallback = {}) { return optText(key).value_or(fallback); }
    // A text that must be present: absent or null fails as well.
    QString requiredText(QStringView key);

    std::optional<qint64> optInteger(QStringView key);
    int integer(QStringView key, int fallback);
    std::optional<int> optInt(QStringView key);

    std::optional<bool> optBool(QStringView key);
    bool boolean(QStringView key, bool fallback) { return optBool(key).value_or(fallback); }

    // Text parsed as an ISO-8601 date-time; unreadable text gives none.
    OptDateTime dateTime(QStringView key);

    // A list whose elements must all be numbers (truncated); none when absent or null.
    std::optional<QList<int>> intList(QStringView key);
    // A list whose elements are taken in their text form (a number 5 becomes "5"); none when absent or null.
    std::optional<QStringList> textFormList(QStringView key);
    // A list or null; none when absent or null.
    std::optional<QJsonArray> array(QStringView key);
    // An object or null; none when absent or null.
    std::optional<QJsonObject> optObject(QStringView key);

    // Matched by exact value name; any other value (a number included) gives the fallback.
    template <typename E> E enumValue(QStringView key, E fallback) const
    {
        const QJsonValue v = m_object.value(key);
        return v.isString() ? enumFromName<E>(v.toString(), fallback) : fallback;
    }

    void fail(QStringView key, QStringView expected);
    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    // Copies the error out (when asked for) and tells whether the read succeeded.
    bool finish(QString* error) const;

private:
    QJsonObject m_object;
    QString m_error;
};

// Number truncated towards zero and kept inside qint64; NaN gives 0.
qint64 truncatedInteger(double value);
int truncatedInt(double value);

// The text form of any JSON value: texts as they are, numbers as written, true/false, null, and objects
// and lists as compact JSON.
QString jsonTextForm(const QJsonValue& value);

// Date-times as ISO text, none as JSON null.
QJsonValue jsonDateTime(const OptDateTime& value);
QJsonValue jsonText(const std::optional<QString>& value);
QJsonValue jsonInt(const std::optional<int>& value);
QJsonArray jsonIntList(const QList<int>& values);

// The date key form yyyy-MM-dd (year padded to four digits).
QString dateKey(QDate date);
// A day read from text: the calendar date written in an ISO-8601 date or date-time text (with an offset,
// the date in that offset). Text the date-time reader does not accept gives none.
std::optional<QDate> parseDay(QStringView text);
