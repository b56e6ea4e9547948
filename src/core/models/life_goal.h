/*
 * Holds one life goal with its JSON key list, its category names and the set of changes an edit
 * can make. Optional fields tell "not set" apart from a value, and whatever a record carries
 * beyond the known keys is kept in extra.
 */
#pragma once

#include "enum_names.h"
#include "utils/date_time.h"

#include <QJsonObject>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

enum class LifeGoalCategory { travel, experience, career, family, health, learning, wealth, other };

// Names stand in the order of the enumerators; both lists have to change together.
template <> struct EnumNames<LifeGoalCategory> {
    static constexpr std::array names{u"travel", u"experience", u"career", u"family",
                                      u"health", u"learning",   u"wealth", u"other"};
};

// An unset field means "keep", so emptying an optional field needs its own clear flag.
struct LifeGoalChanges {
    std::optional<QString> title;
    std::optional<LifeGoalCategory> category;
    std::optional<int> targetAge;
    std::optional<qint64> colorValue;
    std::optional<QString> note;
    bool clearTargetAge = false;
    bool clearNote = false;
};

// A wish for one's life, done once; wish plans refer to it by id. A syncable record.
class LifeGoal final {
public:
    static constexpr qint64 defaultColor = 0xFF4DABF7;
    // A key missing here is taken for an unknown field and lands in extra, so a new field belongs
    // here as well as in fromJson and toJson.
    static constexpr std::array<QStringView, 12> knownKeys{u"id",         u"title", u"category",   u"targetAge",
                                                           u"colorValue", u"note",  u"achievedAt", u"achievedAge",
                                                           u"deletedAt",  u"dirty", u"createdAt",  u"updatedAt"};

    // updatedAt starts equal to createdAt.
    LifeGoal(QString id, QString title, LifeGoalCategory category, qint64 colorValue, DateTime createdAt);

    static std::optional<LifeGoal> fromJson(const QJsonObject& json, QString* error = nullptr);
    QJsonObject toJson() const;

    // id, achievedAt, achievedAge, deletedAt, dirty, extra, createdAt and updatedAt come from the source.
    LifeGoal copyWith(const LifeGoalChanges& changes = {}) const;

    // Keeps the low 32 bits of the stored number.
    quint32 color() const { return quint32(colorValue); } // ARGB

    QString id;
    QString title;
    LifeGoalCategory category;
    std::optional<int> targetAge;
    qint64 colorValue;
    std::optional<QString> note;
    OptDateTime achievedAt;
    std::optional<int> achievedAge;
    OptDateTime deletedAt;
    bool dirty = false;
    QJsonObject extra;
    DateTime createdAt;
    DateTime updatedAt;
};
