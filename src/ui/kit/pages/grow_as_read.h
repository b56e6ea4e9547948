#pragma once

#include <QtCore/qnamespace.h>
#include <functional>

class QScrollArea;

// Growth of a list built in batches. `grow` builds the next batch and returns false once the list is whole.
// The list grows when the reader scrolls within `reach` px of its end (wheel, keys, the bar) or moves the
// keyboard focus there, and while it is shorter than its shown viewport. A rebuild's passing layouts move the
// scroll value too; growing on those would build the whole list after all, so a value change alone never grows
// it. Rows should be shown as they are added (QWidget::show): a row left to Qt's deferred showing is skipped by
// the next layout pass, which then shrinks the list under the reader and loses their place.
void growAsRead(QScrollArea* area, Qt::Orientation orientation, int reach, std::function<bool()> grow);
