#pragma once

#include "placeholder_page.h"
#include "utils/observable.h"

#include <optional>

// Tab 5, the check-ins; also pushed as a page while the tab is off. Until the check-ins are built it
// shows only its title.
class CheckinScreen final : public PlaceholderPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinScreen)
public:
    explicit CheckinScreen(QWidget* parent = nullptr);

    // An invite code waiting for the check-in screen, which takes it when shown.
    static Observable<std::optional<QString>>& pendingJoinCode();
    // Asks the check-in screen to look for an invite code on the clipboard.
    static void requestClipboardJoinCheck() { clipboardJoinChecks().request(); }
    static RequestCounter& clipboardJoinChecks();
};
