/*
 * Builds the placeholder page with its title and capture flavor.
 */
#include "matrix_screen.h"

MatrixScreen::MatrixScreen(QWidget* parent) : PlaceholderPage(QStringLiteral("四象限"), PageFlavor::capture, parent) {}
