#pragma once

// Plain scroll areas answer assistive tools through an interface that refuses a child past the ones they
// have. The toolkit's own reads past its list: a screen reader still holding the count from before a scroll
// bar hid (a tab switched meanwhile) asks for that bar and the program crashes. Installed once, after the
// application object exists, so that it is asked before the toolkit's.
void installScrollAreaAccessibility();
