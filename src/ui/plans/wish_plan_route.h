#pragma once

#include <QString>

class QWidget;

// Pushes the page of one wish plan on the navigator the calling screen stands in (else the root one).
void openWishPlan(QWidget* context, const QString& planId);
