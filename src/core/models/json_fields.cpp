/*
 * Reads typed values out of a JSON object and turns values back into JSON. The reader's methods
 * treat a missing or null key as no value, but record an error through fail when the type is
 * wrong; callers read all their fields and then ask finish once whether the record stands. Numbers
 * pass through truncatedInteger and the clamp, so an odd or huge number gives a bounded integer,
 * not an error. The free functions at the end keep no state.
 */
#include "json_fields.h"

#include <QJsonDocument>
#include <QVariant>
#include <cmath>
#include <limits>

namespace {

// Pins to the int range, so 3000000000 becomes 2147483647 instead of wrapping to a negative
// number.
int clampedToInt(qint64 value)
{
    constexpr qint64 lo = std::numeric_limits<int>::min();
    constexpr qint64 hi = std::numeric_limits<int>::max();
    return static_cast<int>(value < lo ? lo : (value > hi ? hi : value));
}

} // namespace

bool JsonFieldReader::hasValue(QStringView key) const
{
    const QJsonValue v = m_object.value(key);
    return !v.isUndefined() && !v.isNull();
}

std::optional<QString> JsonFieldReader::optText(QStringView key)
{
    const QJsonValue v = m_object.value(key);
    // No value is not an error here; only a present value of another type is.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString()) {
        fail(key, u"文本");
        return std::nullopt;
    }
    return v.toString();
}

QString JsonFieldReader::requiredText(QStringView key)
{
    const QJsonValue v = m_object.value(key);
    // A missing or null key fails too, since neither is a string. An empty string passes, so
    // callers can still get an empty result without an error.
    if (!v.isString()) {
        fail(key, u"文本");
        return {};
    }
    return v.toString();
}

std::optional<qint64> JsonFieldReader::optInteger(QStringView key)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble()) {
        fail(key, u"数字");
        return std::nullopt;
    }
    // The value goes through double, so whole numbers beyond 2^53 may lose their last digits.
    return truncatedInteger(v.toDouble());
}

std::optional<int> JsonFieldReader::optInt(QStringView key)
{
    const auto v = optInteger(key);
    if (!v)
        return std::nullopt;
    return clampedToInt(*v);
}

int JsonFieldReader::integer(QStringView key, int fallback)
{
    return optInt(key).value_or(fallback);
}

std::optional<bool> JsonFieldReader::optBool(QStringView key)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isBool()) {
        fail(key, u"布尔值");
        return std::nullopt;
    }
    return v.toBool();
}

// A wrong type fails the record through optText, but text that does not parse only gives none. The
// caller can't tell that from a missing key.
OptDateTime JsonFieldReader::dateTime(QStringView key)
{
    const auto text = optText(key);
    if (!text)
        return std::nullopt;
    return DateTime::parse(*text);
}

std::optional<QJsonArray> JsonFieldReader::array(QStringView key)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isArray()) {
        fail(key, u"列表");
        return std::nullopt;
    }
    return v.toArray();
}

std::optional<QJsonObject> JsonFieldReader::optObject(QStringView key)
{
    const QJsonValue v = m_object.value(key);
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isObject()) {
        fail(key, u"对象");
        return std::nullopt;
    }
    return v.toObject();
}

std::optional<QList<int>> JsonFieldReader::intList(QStringView key)
{
    const auto list = array(key);
    if (!list)
        return std::nullopt;
    QList<int> out;
    out.reserve(list->size());
    for (const QJsonValue& element : *list) {
        // One element that is not a number fails the whole list; elements are not skipped, which
        // would shift the positions of the rest.
        if (!element.isDouble()) {
            fail(key, u"数字列表");
            return std::nullopt;
        }
        // Fractions are cut toward zero, so 2.9 is stored as 2.
        out.append(truncatedInt(element.toDouble()));
    }
    return out;
}

// Only a non-list value fails. Elements of any type are taken as text: ["a", 1, true, null] gives
// "a", "1", "true" and "null".
std::optional<QStringList> JsonFieldReader::textFormList(QStringView key)
{
    const auto list = array(key);
    if (!list)
        return std::nullopt;
    QStringList out;
    out.reserve(list->size());
    for (const QJsonValue& element : *list)
        out.append(jsonTextForm(element));
    return out;
}

void JsonFieldReader::fail(QStringView key, QStringView expected)
{
    // Keeps the first error only, so the message names the earliest bad field in reading order. An
    // empty m_error means no failure so far.
    if (m_error.isEmpty())
        m_error = u"字段 \"" + key.toString() + u"\" 应为" + expected.toString();
}

bool JsonFieldReader::finish(QString* error) const
{
    // On success the caller's error text is left as it was, not cleared.
    if (error && !m_error.isEmpty())
        *error = m_error;
    return m_error.isEmpty();
}

qint64 truncatedInteger(double value)
{
    // NaN compares false with both limits below, and converting it to an integer is undefined, so
    // it is handled first.
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it is pinned to the ends of the range.
    constexpr double limit = 9223372036854775808.0;
    // The largest qint64 is 2^63 - 1, so 2^63 itself must already be caught here: converting an
    // out-of-range double is undefined behaviour.
    if (value >= limit)
        return std::numeric_limits<qint64>::max();
    if (value <= -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(value));
}

int truncatedInt(double value)
{
    // Clamps twice, first to 64 bits and then to int, so 1e300 ends as the largest int.
    return clampedToInt(truncatedInteger(value));
}

QString jsonTextForm(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return value.toVariant().toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    // Both leave the switch and share the "null" text below.
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

QJsonValue jsonDateTime(const OptDateTime& value)
{
    // An optional that holds a null time is written as null too, the same as an empty optional.
    if (!value || value->isNull())
        return QJsonValue::Null;
    return value->toIsoString();
}

QJsonValue jsonText(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue jsonInt(const std::optional<int>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonArray jsonIntList(const QList<int>& values)
{
    QJsonArray out;
    for (int v : values)
        out.append(v);
    return out;
}

// Zero-padded to fixed widths, so 5 March 2024 gives "2024-03-05" and such keys sort as text in
// date order for four-digit years.
QString dateKey(QDate date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseDay(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    // The whole text has to parse, so a valid date followed by a broken time is refused before the
    // date part is cut out.
    if (!DateTime::parse(trimmed))
        return std::nullopt;
    // The date part ends at the time separator; reading it alone keeps the date the text names even when
    // an offset would move the instant to another UTC day.
    qsizetype end = trimmed.indexOf(QLatin1Char('T'));
    if (end < 0)
        end = trimmed.indexOf(QLatin1Char(' '));
    // For "2024-03-05T23:30:00-05:00" only "2024-03-05" is parsed, giving 5 March although the
    // instant falls on 6 March in UTC. Text without a separator is used whole.
    const auto date = DateTime::parse(end < 0 ? trimmed : trimmed.left(end));
    if (!date)
        return std::nullopt;
    return date->date();
}
