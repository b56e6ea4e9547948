#pragma once

#include "placeholder_page.h"
#include "utils/observable.h"

#include <optional>

// The page of all shared lists. Until the shared lists are built it shows only its title.
class SharedListsScreen final : public PlaceholderPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SharedListsScreen)
public:
    explicit SharedListsScreen(QWidget* parent = nullptr);

    // An invite code waiting for the shared-lists screen, which takes it when shown.
    static Observable<std::optional<QString>>& pendingJoinCode();
};
