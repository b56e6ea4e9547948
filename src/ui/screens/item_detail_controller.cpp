/*
 * Keeps one process-wide observable, created on first call and never deleted.
 */
#include "item_detail_controller.h"

Observable<std::optional<QString>>& ItemDetailController::selectedId()
{
    static auto* const id = new Observable<std::optional<QString>>;
    return *id;
}
