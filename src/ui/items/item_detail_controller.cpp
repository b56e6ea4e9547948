/*
 * Holds the one selected id that opens and closes the detail panel, and routes an item's details
 * to panel or editor sheet by width.
 */
#include "item_detail_controller.h"

#include "items/item_editor_sheet.h"
#include "kit/pages/page_area.h"
#include "shell/home_tabs.h"

#include <QWidget>

Observable<std::optional<QString>>& ItemDetailController::selectedId()
{
    // Allocated once and not destroyed, so it outlasts static objects that still use it at exit.
    static auto* const id = new Observable<std::optional<QString>>;
    return *id;
}

bool useDetailPanel(const QWidget* context)
{
    return context && pageArea(context)->width() >= HomeTabs::kWideFrom;
}

void openItemDetails(QWidget* context, AppState& state, const Item& item)
{
    if (useDetailPanel(context))
        ItemDetailController::open(item.id);
    else
        (void)showItemEditor(context, state, item);
}
