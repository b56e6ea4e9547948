#pragma once

#include <QString>
#include <QStringList>

// The ids of the built-in theme packs in display order, for the core, which stores the chosen pack
// without knowing how a pack looks.
const QStringList& themePackIds();
// The id itself when a pack has it, else the first pack's id ("indigo").
QString knownThemePackId(const QString& id);
