/*
 * Builds the named placeholder page and keeps one process-wide join-code observable, created on
 * first call and never deleted.
 */
#include "shared_lists_screen.h"

SharedListsScreen::SharedListsScreen(QWidget* parent)
    : PlaceholderPage(QStringLiteral("共享清单"), PageFlavor::capture, parent)
{
    setObjectName(QStringLiteral("shared_lists"));
}

Observable<std::optional<QString>>& SharedListsScreen::pendingJoinCode()
{
    static auto* const code = new Observable<std::optional<QString>>;
    return *code;
}
