#pragma once

#include <QColor>

class QLabel;

// The app's style sheet gives every widget the theme's text colour, which a palette cannot override: a label
// of another colour (on the dark report card, in a tinted box) carries its own one-line sheet.
void setLabelColor(QLabel* label, const QColor& color);
