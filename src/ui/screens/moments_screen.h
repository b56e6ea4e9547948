#pragma once

#include "placeholder_page.h"

// Tab 4, the life view. Until its area is built it shows only its title.
class MomentsScreen final : public PlaceholderPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MomentsScreen)
public:
    explicit MomentsScreen(QWidget* parent = nullptr);
};
