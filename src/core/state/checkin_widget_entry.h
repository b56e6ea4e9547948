#pragma once

#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

// The entry a home-screen widget's button starts in the background (link host "checkin-action"): a
// short-lived check-in client and state of its own, bound to the stored sign-in, refreshed quietly, and
// the widget snapshot pushed from it. Failures are logged only. The desktop has no home-screen widgets,
// so nobody starts it here and the push fails inside the bridge.
QCoro::Task<void> homeWidgetBackgroundCallback(std::optional<QUrl> link,
                                               QString baseUrl = QStringLiteral(PLINDO_SERVICE_BASE_URL));
