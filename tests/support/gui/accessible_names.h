#pragma once

#include <QStringList>

class QWidget;

// What screen readers are told about a screen's controls.
namespace accessibleNames {

// The shown, enabled controls under `top` that a screen reader offers (buttons of every kind, the icon
// buttons inside line edits included, switches, sliders, text fields and text areas) whose accessible
// name is neither Chinese nor an emoji: one "<class> <object name> 「<name>」" per control.
QStringList unnamedControls(QWidget* top);

// The names that more than one of those controls under `top` carries.
QStringList repeatedNames(QWidget* top);

} // namespace accessibleNames
