#pragma once

// Icon-only buttons carry their meaning in the tooltip ("置顶", "删除"), but screen readers read a button's
// name: from now on such a button without a name and text of its own is named by its tooltip, and follows
// the tooltip when it changes. Installed once on the application.
void nameIconButtonsByTooltip();
