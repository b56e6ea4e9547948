#pragma once

#include "theme/skin_tokens.h"

#include <QColor>
#include <QWidget>
#include <optional>

struct ColorScheme;

// Carries one page's flavour for every widget below it, so section headers and progress bars of that
// page take the page's accent colour.
class PageFlavorScope : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageFlavorScope)
public:
    explicit PageFlavorScope(PageFlavor flavor, QWidget* parent = nullptr);

    PageFlavor flavor() const { return m_flavor; }
    // Dependants repaint only when the flavour really changes.
    void setFlavor(PageFlavor flavor);

    // The flavour of the nearest enclosing scope (the widget itself included), none outside any page.
    static std::optional<PageFlavor> maybeOf(const QWidget* widget);

signals:
    void flavorChanged(PageFlavor flavor);

protected:
    virtual void onFlavorChanged() {}

private:
    PageFlavor m_flavor;
};

// The fixed accent rule of a flavour over the theme's colour scheme.
struct PageFlavorAccent {
    static QColor accentOf(PageFlavor flavor, const ColorScheme& scheme);
};

// The accent of the page a widget stands on, none outside any page.
std::optional<QColor> pageAccentOf(const QWidget* widget, const ColorScheme& scheme);
