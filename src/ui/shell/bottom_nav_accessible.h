#pragma once

// Makes the bottom navigation bar's painted entries reachable for screen readers: the bar shows in the
// accessibility tree as a tab list with one named, pressable tab per entry. Installed once per process.
void installBottomNavAccessibility();
