#pragma once

// The items area: the item flows every list shares (detail panel, editor and quick-add sheets, actions,
// the AI breakdown, search). Other areas use the headers this area offers.

#include "models/item.h"
#include "utils/observable.h"

#include <QString>
#include <optional>

class AppState;
class QWidget;

// The item open in the wide shell's detail panel; none means the panel is closed.
class ItemDetailController final {
public:
    ItemDetailController() = delete;

    static Observable<std::optional<QString>>& selectedId();
    static void open(const QString& itemId) { selectedId().set(itemId); }
    static void close() { selectedId().set(std::nullopt); }
};

// The side panel from a window width of 840 px; the editor sheet below it.
bool useDetailPanel(const QWidget* context);

// The one way to show an item's details: the panel on wide windows, else the editor sheet (not waited for).
void openItemDetails(QWidget* context, AppState& state, const Item& item);
