/*
 * Reads a push body into a list of elements, each holding a record or the reason it was refused.
 * readPushBody first tries a strict reader that goes over the text once without building JSON
 * objects. If anything falls outside its narrow form, it drops its work and readPushBodyAsJson
 * reads the whole body again. The strict reader may therefore give up freely, but what it accepts
 * has to match the JSON reader. Rejections come only from the JSON reader.
 */
#include "push_body_reader.h"

#include "iso_time.h"
#include "json_text.h"
#include "pushed_data_texts.h"
#include "service_limits.h"
#include "sync_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Why an element cannot be stored; none when it can.
enum class EnvelopeFault { None, Invalid, TooLarge };

// Reads one pushed element; on failure sets `key` when the element at least named its record, and `fault`.
// `sentData` is the element's "data" text as the client sent it, when that can be kept.
std::optional<PushedRecord> readPushed(const QJsonValue& element, QByteArrayView sentData, std::optional<QString>& key,
                                       EnvelopeFault& fault)
{
    // Set up front for all the early returns; only the size check and success change it.
    fault = EnvelopeFault::Invalid;
    const QJsonObject object = element.toObject();
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue entity = object.value(QStringLiteral("entity"));
    // A colon in the entity would make the key ambiguous: "a:b:c" could be entity a with id b:c,
    // or entity a:b with id c.
    if (!isRecordName(id) || !isRecordName(entity) || entity.toString().contains(u':')) {
        return std::nullopt;
    }
    // Set before the remaining checks, so a refusal from here on can name its record.
    key = entity.toString() + u':' + id.toString();
    if (!isStorableRecordName(id.toString()) || !isStorableRecordName(entity.toString())) {
        return std::nullopt;
    }
    const QJsonValue data = object.value(QStringLiteral("data"));
    const QJsonValue updatedAt = object.value(QStringLiteral("updatedAt"));
    const QJsonValue deleted = object.value(QStringLiteral("deleted"));
    // `deleted` may be missing or null, and both count as false at the end.
    if (!data.isObject() || !updatedAt.isString() || !(deleted.isBool() || deleted.isNull() || deleted.isUndefined())) {
        return std::nullopt;
    }
    const auto micros = parseIsoUtcMicros(updatedAt.toString());
    if (!micros) {
        return std::nullopt;
    }
    QByteArray json =
        sentData.isEmpty() ? QJsonDocument(data.toObject()).toJson(QJsonDocument::Compact) : sentData.toByteArray();
    // Checked last and on the bytes to be stored, so TooLarge means that the element was otherwise
    // fine.
    if (json.size() > ServiceLimits::kMaxRecordDataBytes) {
        fault = EnvelopeFault::TooLarge;
        return std::nullopt;
    }
    fault = EnvelopeFault::None;
    return PushedRecord{entity.toString(), id.toString(), std::move(json), *micros, deleted.toBool(false)};
}

bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Tokens of the program's form; every step stops at the end of the text.
class PlainReader final {
public:
    // Keeps only a view, and the views it hands out point into the same text, so the body has to
    // outlive them all.
    explicit PlainReader(QByteArrayView text) : m_text(text) {}

    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_text.size();
    }

    // On failure only blanks have been passed, so the caller can go on to try another token.
    bool take(char c)
    {
        skipSpace();
        if (m_pos >= m_text.size() || m_text.at(m_pos) != c)
            return false;
        ++m_pos;
        return true;
    }

    bool takeWord(QByteArrayView word)
    {
        skipSpace();
        // Matches a prefix only: in "truex" the word is taken, and the caller then fails on the x
        // where it expects a comma or brace.
        if (!m_text.sliced(m_pos).startsWith(word))
            return false;
        m_pos += word.size();
        return true;
    }

    // A string of printable ASCII without escapes: its content.
    std::optional<QByteArrayView> plainString()
    {
        if (!take('"'))
            return std::nullopt;
        const qsizetype begin = m_pos;
        for (; m_pos < m_text.size(); ++m_pos) {
            const char c = m_text.at(m_pos);
            // The slice stops before the closing quote, while the increment moves the position
            // past it.
            if (c == '"')
                return m_text.sliced(begin, m_pos++ - begin);
            // Without escapes and non-ASCII bytes the raw text is the value itself. Bytes above
            // 0x7f are refused whether char is signed or not.
            if (c < 0x20 || c > 0x7e || c == '\\')
                return std::nullopt;
        }
        return std::nullopt;
    }

    // An object already in the written form: its text.
    std::optional<QByteArrayView> writtenObject()
    {
        skipSpace();
        const qsizetype begin = m_pos;
        if (m_pos >= m_text.size() || m_text.at(m_pos) != '{' || !skipWrittenJsonValue(m_text, m_pos))
            return std::nullopt;
        return m_text.sliced(begin, m_pos - begin);
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && isJsonSpace(m_text.at(m_pos)))
            ++m_pos;
    }

    QByteArrayView m_text;
    qsizetype m_pos = 0;
};

bool isPlainName(const std::optional<QByteArrayView>& name)
{
    // The text is ASCII, so its bytes equal UTF-16 units and the limit is the same as in
    // isStorableRecordName().
    return name && !name->isEmpty() && name->size() <= ServiceLimits::kMaxRecordNameChars;
}

// One element that the general reader would take as a record with the same fields; nothing otherwise
// (refusals, doubled or unknown keys, anything unusual).
std::optional<PushedRecord> readPlainElement(PlainReader& in)
{
    if (!in.take('{'))
        return std::nullopt;
    std::optional<QByteArrayView> id, entity, updatedAt, data;
    bool sawDeleted = false;
    bool deleted = false;
    do {
        const auto key = in.plainString();
        if (!key || !in.take(':'))
            return std::nullopt;
        if (*key == "data") {
            // A field that is already set means a doubled key, which is left to the JSON reader.
            if (data || !(data = in.writtenObject()))
                return std::nullopt;
        } else if (*key == "id" || *key == "entity" || *key == "updatedAt") {
            std::optional<QByteArrayView>& field = *key == "id" ? id : *key == "entity" ? entity : updatedAt;
            if (field || !(field = in.plainString()))
                return std::nullopt;
        } else if (*key == "deleted") {
            if (sawDeleted)
                return std::nullopt;
            sawDeleted = true;
            // false, null and a missing key all leave `deleted` false, as in readPushed().
            deleted = in.takeWord("true");
            if (!deleted && !in.takeWord("false") && !in.takeWord("null"))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    } while (in.take(','));
    // Data over the limit is not rejected here; giving up lets the JSON reader report it as too
    // large.
    if (!in.take('}') || !isPlainName(id) || !isPlainName(entity) || entity->contains(':') || !updatedAt || !data ||
        data->size() > ServiceLimits::kMaxRecordDataBytes)
        return std::nullopt;
    const auto micros = parseIsoUtcMicros(QString::fromLatin1(*updatedAt));
    if (!micros)
        return std::nullopt;
    return PushedRecord{QString::fromLatin1(*entity), QString::fromLatin1(*id), data->toByteArray(), *micros,
                        deleted};
}

} // namespace

bool isRecordName(const QJsonValue& value)
{
    return value.isString() && !value.toString().isEmpty();
}

bool isStorableRecordName(const QString& name)
{
    // The length counts UTF-16 units. Lone surrogates have no UTF-8 form and are refused, as is a
    // leading byte order mark.
    return name.size() <= ServiceLimits::kMaxRecordNameChars && QStringView(name).isValidUtf16() &&
           !name.startsWith(QChar(0xFEFF));
}

std::optional<QList<PushElement>> readPlainPushBody(QByteArrayView body)
{
    PlainReader in(body);
    const auto key = (in.take('{') ? in.plainString() : std::nullopt);
    if (!key || *key != "records" || !in.take(':') || !in.take('['))
        return std::nullopt;
    QList<PushElement> elements;
    // An empty list is a valid result and not a failure, so readPushBody() does not read the body
    // again.
    if (!in.take(']')) {
        do {
            std::optional<PushedRecord> record = readPlainElement(in);
            // One unusual element discards those already read, so no half-read list gets out.
            if (!record)
                return std::nullopt;
            elements.append(PushElement{std::move(record), {}});
        } while (in.take(','));
        if (!in.take(']'))
            return std::nullopt;
    }
    // "records" has to be the only key, and nothing but blanks may follow the object.
    if (!in.take('}') || !in.atEnd())
        return std::nullopt;
    return elements;
}

PushBody readPushBodyAsJson(const QByteArray& body)
{
    const std::optional<QJsonObject> object = parseJsonObjectBody(body);
    const QJsonValue records = object ? object->value(QStringLiteral("records")) : QJsonValue();
    // A body that is no object and an object without a record list both end here, with the flag
    // set to true and no elements.
    if (!records.isArray()) {
        return PushBody{true, {}};
    }
    const QJsonArray array = records.toArray();
    const QList<QByteArrayView> sentData = pushedDataTexts(body);
    // Texts and elements are matched by index, so if the counts differ no text is used and
    // readPushed() writes the data out again.
    const bool haveSentData = sentData.size() == array.size();
    PushBody read;
    read.elements.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        std::optional<QString> key;
        EnvelopeFault fault = EnvelopeFault::None;
        PushElement element;
        element.record = readPushed(array.at(i), haveSentData ? sentData.at(i) : QByteArrayView(), key, fault);
        // Refused elements keep their place in the list and do not stop the others. `key` is still
        // empty when the element did not name its record.
        if (!element.record) {
            element.rejection =
                StorePushRejection{key, true, fault == EnvelopeFault::TooLarge ? kRejectTooLarge : kRejectInvalid};
        }
        read.elements.append(std::move(element));
    }
    return read;
}

PushBody readPushBody(const QByteArray& body)
{
    if (std::optional<QList<PushElement>> elements = readPlainPushBody(body)) {
        return PushBody{false, std::move(*elements)};
    }
    return readPushBodyAsJson(body);
}
