#pragma once

#include <QCoroTask>

class AppNavigator;
class QWidget;

// The navigator whose pages hold `context`, else the root's; null when neither exists.
AppNavigator* navigatorOf(QWidget* context);

// Pushes the page there and completes once it has gone (popped or destroyed). Without a navigator the
// page is dropped and the task completes at once.
QCoro::Task<> pushPageAndWait(QWidget* context, QWidget* page);
