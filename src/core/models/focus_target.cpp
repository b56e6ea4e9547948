/*
 * Chooses which focus target a stored record names and writes it back as flat keys. fromFields
 * tries the typed keys first and hands over to fromLegacy when they don't give a usable target,
 * while toFields writes both forms for item targets. key and sameAs compare without the title when
 * there is an id, but equality and the hash include it.
 */
#include "focus_target.h"

#include "json_fields.h"

#include <QHashFunctions>

FocusTarget::FocusTarget(FocusTargetKind kind, QString id, QString title)
    : kind(kind), id(std::move(id)), title(std::move(title))
{
}

std::optional<FocusTarget> FocusTarget::fromLegacy(const std::optional<QString>& itemId,
                                                   const std::optional<QString>& itemTitle)
{
    // A non-empty id wins even without a title. With only a title the id stays empty, and a blank
    // title gives no target.
    if (itemId && !itemId->isEmpty())
        return FocusTarget(FocusTargetKind::item, *itemId, itemTitle.value_or(QString()));
    if (itemTitle && !itemTitle->trimmed().isEmpty())
        return FocusTarget(FocusTargetKind::item, QString(), *itemTitle);
    return std::nullopt;
}

std::optional<FocusTarget> FocusTarget::fromFields(JsonFieldReader& reader)
{
    // All three texts are read before a form is chosen, so a wrong type in any of them fails the
    // record even when the typed keys win.
    const auto targetTitle = reader.optText(u"targetTitle");
    const auto itemId = reader.optText(u"itemId");
    const auto itemTitle = reader.optText(u"itemTitle");
    // Read raw, not through the reader: a wrong type or an unknown kind here falls back to the
    // legacy keys instead of failing the record.
    const QJsonValue type = reader.object().value(u"targetType");
    const QJsonValue id = reader.object().value(u"targetId");
    if (type.isString() && id.isString() && !id.toString().isEmpty()) {
        if (const auto kind = enumFromName<FocusTargetKind>(type.toString()))
            return FocusTarget(*kind, id.toString(), targetTitle.value_or(QString()));
    }
    return fromLegacy(itemId, itemTitle);
}

QJsonObject FocusTarget::toFields() const
{
    QJsonObject out{
        {QStringLiteral("targetType"), enumName(kind)},
        {QStringLiteral("targetId"), id},
        {QStringLiteral("targetTitle"), title},
    };
    if (kind == FocusTargetKind::item) {
        out.insert(QStringLiteral("itemId"), id);
        out.insert(QStringLiteral("itemTitle"), title);
    }
    return out;
}

QString FocusTarget::key() const
{
    // An item with id "42" gives "item:42"; one with an empty id and title "Read" gives
    // "item#Read". The different separators keep an id from matching an equal title.
    return id.isEmpty() ? enumName(kind) + u"#" + title : enumName(kind) + u":" + id;
}

bool FocusTarget::sameAs(const std::optional<FocusTarget>& other) const
{
    return other && other->kind == kind && other->id == id;
}

size_t qHash(const FocusTarget& target, size_t seed)
{
    // Hashes the same three fields that operator== compares, so equal targets get equal hashes.
    return qHashMulti(seed, int(target.kind), target.id, target.title);
}
