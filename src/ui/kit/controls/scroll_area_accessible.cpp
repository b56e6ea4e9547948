#include "scroll_area_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Only where the toolkit would describe the widget as a bare scroll area: item views and text editors, which
// are scroll areas too, keep their own interfaces.
QAccessibleInterface* scrollAreaAccessible(const QString& className, QObject* object)
{
    const bool bareScrollArea =
        className == QLatin1String("QScrollArea") || className == QLatin1String("QAbstractScrollArea");
    if (bareScrollArea && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Client);
    return nullptr;
}

} // namespace

void installScrollAreaAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&scrollAreaAccessible);
        return true;
    }();
    (void)installed;
}
