/*
 * Turns a quadrant into a small coloured tag. setQuadrant() sets the text and the spoken label and
 * then has retint() choose the colour; a theme change runs retint() alone, since the texts do not
 * depend on the theme. The static text lookups need no widget and can be used on their own.
 */
#include "quadrant_tag.h"

#include "items/quadrant_info.h"
#include "theme/theme_controller.h"

// The base class starts with an empty label, which setQuadrant() fills in at once.
QuadrantTag::QuadrantTag(Quadrant quadrant, QWidget* parent) : AppTag(QString(), parent), m_quadrant(quadrant)
{
    connect(&ThemeController::instance(), &ThemeController::changed, this, &QuadrantTag::retint);
    setQuadrant(quadrant);
}

void QuadrantTag::setQuadrant(Quadrant quadrant)
{
    // Stored first because retint() reads the member, not the parameter.
    m_quadrant = quadrant;
    setLabel(shortText(quadrant));
    setAccessibleName(name(quadrant) + QStringLiteral("，") + advice(quadrant));
    retint();
}

void QuadrantTag::retint()
{
    const ColorScheme& scheme = currentTheme().scheme;
    const quint32 fallback = scheme.onSurfaceVariant.rgba();
    const quint32 tint =
        QuadrantInfo::listColor(m_quadrant, scheme.dark ? ThemeBrightness::dark : ThemeBrightness::light, fallback);
    // The fallback itself means "nothing to stand out": the neutral tag colours.
    setColor(tint == fallback ? QColor() : QColor::fromRgba(tint));
}

QString QuadrantTag::shortText(Quadrant quadrant)
{
    switch (quadrant) {
    case Quadrant::importantUrgent:
        return QStringLiteral("马上");
    case Quadrant::importantNotUrgent:
        return QStringLiteral("计划");
    case Quadrant::notImportantUrgent:
        return QStringLiteral("快办");
    case Quadrant::notImportantNotUrgent:
        return QStringLiteral("可删");
    case Quadrant::unsorted:
        return QStringLiteral("待分");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new quadrant is not handled.
    return {};
}

QString QuadrantTag::name(Quadrant quadrant)
{
    return QuadrantInfo::label(quadrant);
}

QString QuadrantTag::advice(Quadrant quadrant)
{
    switch (quadrant) {
    case Quadrant::importantUrgent:
        return QStringLiteral("马上做");
    case Quadrant::importantNotUrgent:
        return QStringLiteral("计划做");
    case Quadrant::notImportantUrgent:
        return QStringLiteral("快速做或委托");
    case Quadrant::notImportantNotUrgent:
        return QStringLiteral("考虑删掉");
    case Quadrant::unsorted:
        return QStringLiteral("待归类");
    }
    return {};
}
