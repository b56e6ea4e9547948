/*
 * Colours a label, alpha included, by replacing its own style sheet.
 */
#include "look_back_style.h"

#include <QLabel>

void setLabelColor(QLabel* label, const QColor& color)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
}
