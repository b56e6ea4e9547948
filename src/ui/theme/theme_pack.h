#pragma once

#include "skin_tokens.h"

#include <QList>
#include <QString>

// One of the built-in looks: identity, seed colour and variant of the generated scheme, skin, and the
// optional hand-tuned palettes. Light or dark is chosen independently of the pack.
struct ThemePack {
    QString id; // stored under "theme_pack_v1"
    QString name;
    QString tagline;
    quint32 seed = 0;
    SchemeVariant variant = SchemeVariant::tonalSpot;
    SkinTokens skin;
    std::optional<SkinPalette> lightPalette;
    std::optional<SkinPalette> darkPalette;

    // The five packs in display order.
    static const QList<ThemePack>& all();
    // The pack with exactly this id, else the first ("indigo").
    static const ThemePack& byId(const QString& id);
};
