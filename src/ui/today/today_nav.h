#pragma once

class QWidget;

// Pushes a page on the navigator the calling widget stands in, else the root one; without either the
// page is dropped.
void pushTodayPage(QWidget* context, QWidget* page);
