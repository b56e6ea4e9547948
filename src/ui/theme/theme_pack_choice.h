#pragma once

#include <QString>

class PrefsStore;

// The chosen theme pack, kept under "theme_pack_v1". Until the central state holds the choice, picking a
// pack stores it here and applies it to the ThemeController, which restyles every window at once.
struct ThemePackChoice {
    static QString key() { return QStringLiteral("theme_pack_v1"); }
    // The stored id through ThemePack::byId: "indigo" when nothing or an unknown id is stored.
    static QString stored(const PrefsStore& store);
    // Applies the stored pack (at start-up).
    static void restore(const PrefsStore& store);
    // Stores the pack's normalised id and applies it. False when the store could not keep it; the
    // program is restyled all the same.
    static bool choose(PrefsStore& store, const QString& id);
};
