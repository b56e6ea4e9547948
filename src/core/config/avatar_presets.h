#pragma once

#include <QList>
#include <QString>
#include <optional>

// A picture an account can choose instead of uploading one: the emoji drawn on a disc of the colour.
struct AvatarPreset final {
    QString id;
    QString emoji;
    quint32 color = 0; // ARGB
    QString label;
};

class AvatarPresets final {
public:
    AvatarPresets() = delete;

    static const QList<AvatarPreset>& all();
    // The account stores the preset id; an unknown, empty or null id has no preset (the default avatar).
    static std::optional<AvatarPreset> byId(const QString& id);
};
