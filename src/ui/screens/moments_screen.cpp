/*
 * Builds the placeholder page with its title and moments flavor.
 */
#include "moments_screen.h"

MomentsScreen::MomentsScreen(QWidget* parent) : PlaceholderPage(QStringLiteral("时光"), PageFlavor::moments, parent) {}
