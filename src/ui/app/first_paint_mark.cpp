#include "first_paint_mark.h"

#include "utils/clock.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace {
// The landing screen a painted widget belongs to, if any.
QString screenOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->inherits("HomeShell"))
            return QStringLiteral("home");
        if (w->inherits("AuthScreen"))
            return QStringLiteral("sign-in");
    }
    return {};
}
} // namespace

FirstPaintMark::FirstPaintMark(QString path) : QObject(qApp), m_path(std::move(path)) {}

void FirstPaintMark::installFromEnvironment()
{
    const QString path = qEnvironmentVariable("PLINDO_FIRST_PAINT_FILE");
    if (path.isEmpty() || !qApp)
        return;
    qApp->installEventFilter(new FirstPaintMark(path));
}

bool FirstPaintMark::eventFilter(QObject* watched, QEvent* event)
{
    if (m_due || event->type() != QEvent::Paint || !watched->isWidgetType())
        return false;
    const QString screen = screenOf(static_cast<QWidget*>(watched));
    if (screen.isEmpty())
        return false;
    m_due = true;
    // The paint pass ends by putting the frame on screen; the next turn of the event loop comes after it.
    QTimer::singleShot(0, this, [this, screen] { write(screen); });
    return false;
}

void FirstPaintMark::write(const QString& screen)
{
    qApp->removeEventFilter(this);
    QFile file(m_path);
    if (file.open(QIODevice::Append | QIODevice::Text))
        file.write(QStringLiteral("%1 %2\n").arg(screen).arg(clockNow().toMSecsSinceEpoch()).toUtf8());
    deleteLater();
}
