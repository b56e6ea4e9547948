/*
 * Filters the application's events and copies the tooltip of a button without text into its
 * accessible name, on polishing and again when the tooltip changes.
 */
#include "tooltip_names.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>

namespace {

constexpr const char* kNamedByTooltip = "accessibleNameFromTooltip";

class TooltipNamer final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Polish && event->type() != QEvent::ToolTipChange)
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->text().trimmed().isEmpty())
            return false;
        // A name set elsewhere wins. The property marks names written here, which a later tooltip
        // may replace.
        const bool ownName = !button->accessibleName().isEmpty() && !button->property(kNamedByTooltip).toBool();
        if (ownName || button->toolTip().isEmpty())
            return false;
        button->setAccessibleName(button->toolTip());
        button->setProperty(kNamedByTooltip, true);
        return false;
    }
};

} // namespace

void nameIconButtonsByTooltip()
{
    static TooltipNamer* namer = nullptr;
    // A repeated call does nothing; one made before the application object exists installs nothing
    // and can be made again later.
    if (namer || !QCoreApplication::instance())
        return;
    namer = new TooltipNamer(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(namer);
}
