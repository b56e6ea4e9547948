#pragma once

#include "theme/skin_tokens.h"

class QWidget;

// A page of every skin control in the current theme, on a skin background of the given flavour.
QWidget* buildShowcase(PageFlavor flavor);
// A bare page background (to look at the texture alone).
QWidget* buildBackgroundOnly(PageFlavor flavor);
