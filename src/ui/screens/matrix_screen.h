#pragma once

#include "placeholder_page.h"

// Tab 1, the four quadrants. Until the task screens are built it shows only its title.
class MatrixScreen final : public PlaceholderPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MatrixScreen)
public:
    explicit MatrixScreen(QWidget* parent = nullptr);
};
