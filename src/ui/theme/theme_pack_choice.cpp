/*
 * Passes each id through ThemePack::byId before it reaches the store or the ThemeController, so
 * both work with the id of an existing pack.
 */
#include "theme_pack_choice.h"

#include "services/storage/prefs_store.h"
#include "services/storage/storage_error.h"
#include "theme_controller.h"

#include <QDebug>

QString ThemePackChoice::stored(const PrefsStore& store)
{
    return ThemePack::byId(store.text(key()).value_or(QString())).id;
}

void ThemePackChoice::restore(const PrefsStore& store)
{
    ThemeController::instance().setThemePackId(stored(store));
}

bool ThemePackChoice::choose(PrefsStore& store, const QString& id)
{
    const QString normalized = ThemePack::byId(id).id;
    bool kept = true;
    try {
        store.setText(key(), normalized);
    } catch (const StorageError& e) {
        qWarning().noquote() << QStringLiteral("保存主题失败：") << e.message();
        kept = false;
    }
    // Runs after a failed write too, because the StorageError is caught above and only changes the
    // result.
    ThemeController::instance().setThemePackId(normalized);
    return kept;
}
