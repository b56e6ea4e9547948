/*
 * Compares widget geometry for GUI tests and words the first fault it meets as text for a failure
 * message. Nested widgets are mapped into window coordinates first, since rectangles from
 * different parents cannot be compared. The checks go from the outside in: panel within window,
 * button visible, button uncut, button within panel.
 */
#include "sheet_fit.h"

#include "kit/sheets/app_sheet.h"

#include <QDebug>
#include <QSize>
#include <QTest>

namespace {

QRect inWindow(const QWidget* widget, const QWidget* window)
{
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

QString describe(const QRect& r)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

QString sheetActionFault(const QWidget* window, const AppSheet* sheet, const QWidget* button)
{
    if (!window || !sheet || !button)
        return QStringLiteral("no window, sheet or button");
    const QRect windowRect = window->rect();
    const QRect panel = inWindow(sheet->panel(), window);
    if (!windowRect.contains(panel))
        return QStringLiteral("panel %1 leaves the window %2").arg(describe(panel), describe(windowRect));
    if (!button->isVisible())
        return QStringLiteral("the button is hidden");
    // visibleRegion() uses the button's own coordinates, hence rect() and not the mapped
    // rectangle: a 100x40 button cut at half height gives (0,0 100x20) against (0,0 100x40).
    const QRect shown = button->visibleRegion().boundingRect();
    if (shown != button->rect())
        return QStringLiteral("only %1 of the button %2 shows").arg(describe(shown), describe(button->rect()));
    const QRect at = inWindow(button, window);
    if (!panel.contains(at))
        return QStringLiteral("the button %1 is outside the panel %2").arg(describe(at), describe(panel));
    return {};
}

void addWindowSizeRows()
{
    QTest::addColumn<QSize>("size");
    QTest::addRow("800x600") << QSize(800, 600);
    QTest::addRow("1280x720") << QSize(1280, 720);
}
