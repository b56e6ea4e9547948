#pragma once

class QLocale;

// Loads Qt's own translations for the locale (once per process), so the stock dialogs, context menus and
// standard buttons speak the program's language. Missing files leave them in English; nothing fails.
void installToolkitTranslations(const QLocale& locale);
