#pragma once

#include "utils/observable.h"

#include <QString>
#include <optional>

// The item open in the wide shell's detail panel; none means the panel is closed.
class ItemDetailController final {
public:
    ItemDetailController() = delete;

    static Observable<std::optional<QString>>& selectedId();
    static void close() { selectedId().set(std::nullopt); }
};
