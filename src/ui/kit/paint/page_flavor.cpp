/*
 * Gives a widget the accent colour of the page around it. A lookup climbs the parent chain to the
 * nearest scope and maps its flavour to a colour of the scheme passed in. No result is stored
 * here, so a changed flavour counts from the next lookup.
 */
#include "page_flavor.h"

#include "theme/app_theme.h"

PageFlavorScope::PageFlavorScope(PageFlavor flavor, QWidget* parent) : QWidget(parent), m_flavor(flavor) {}

void PageFlavorScope::setFlavor(PageFlavor flavor)
{
    if (flavor == m_flavor)
        return;
    m_flavor = flavor;
    // The new flavour is already stored, so an override can read it through flavor(); listeners of
    // flavorChanged hear of it last.
    onFlavorChanged();
    // Painters below read the accent when they paint; their cached layers notice the new colour.
    const auto children = findChildren<QWidget*>();
    // findChildren goes down through all levels, so deeply nested widgets repaint too.
    for (QWidget* child : children)
        child->update();
    update();
    emit flavorChanged(flavor);
}

std::optional<PageFlavor> PageFlavorScope::maybeOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* scope = qobject_cast<const PageFlavorScope*>(w))
            return scope->flavor();
    }
    return std::nullopt;
}

QColor PageFlavorAccent::accentOf(PageFlavor flavor, const ColorScheme& scheme)
{
    switch (flavor) {
    case PageFlavor::capture:
        return scheme.secondary;
    case PageFlavor::schedule:
        return scheme.tertiary;
    case PageFlavor::today:
        return scheme.primary;
    case PageFlavor::moments:
        return lerpColor(scheme.tertiary, scheme.secondary, 0.5);
    case PageFlavor::checkin:
        return lerpColor(scheme.primary, scheme.tertiary, 0.5);
    }
    // Catches a value that no case names.
    return scheme.primary;
}

std::optional<QColor> pageAccentOf(const QWidget* widget, const ColorScheme& scheme)
{
    const std::optional<PageFlavor> flavor = PageFlavorScope::maybeOf(widget);
    if (!flavor)
        return std::nullopt;
    return PageFlavorAccent::accentOf(*flavor, scheme);
}
