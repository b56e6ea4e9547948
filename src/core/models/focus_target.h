#pragma once

#include "enum_names.h"

#include <QJsonObject>
#include <QString>
#include <optional>

class JsonFieldReader;

enum class FocusTargetKind { item, checkin };

template <> struct EnumNames<FocusTargetKind> {
    static constexpr std::array names{u"item", u"checkin"};
};

// What a focus period is for: a to-do item or a check-in goal. The title is the one shown when the target
// was chosen and is never refreshed.
class FocusTarget final {
public:
    FocusTarget(FocusTargetKind kind, QString id, QString title);

    // Reads the target keys of a session or run object: the typed keys first, then the legacy item keys.
    // A non-text "targetTitle", "itemId" or "itemTitle" fails the enclosing record through the reader.
    static std::optional<FocusTarget> fromFields(JsonFieldReader& reader);
    // The target's keys for merging into a session or run object (item targets also write the legacy keys).
    QJsonObject toFields() const;
    // A legacy item target from "itemId" and "itemTitle", as old records and callers carry them.
    static std::optional<FocusTarget> fromLegacy(const std::optional<QString>& itemId,
                                                 const std::optional<QString>& itemTitle);

    // Statistics group by this: kind and id, or kind and title when the id is empty.
    QString key() const;
    // Same kind and id; the title does not count.
    bool sameAs(const std::optional<FocusTarget>& other) const;

    friend bool operator==(const FocusTarget&, const FocusTarget&) = default;

    FocusTargetKind kind;
    QString id;
    QString title;
};

size_t qHash(const FocusTarget& target, size_t seed = 0);
