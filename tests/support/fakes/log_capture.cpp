/*
 * Installs a process-wide message handler that keeps one category's messages and passes the others
 * to the handler it replaced.
 */
#include "log_capture.h"

#include <QtGlobal>

namespace {
// The handler is a plain function without an object, so it finds the capture through this pointer.
LogCapture* g_active = nullptr;
}

LogCapture::LogCapture(QByteArray category) : m_category(std::move(category))
{
    g_active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    // The old handler returns before the pointer is cleared.
    qInstallMessageHandler(m_previous);
    g_active = nullptr;
}

QStringList LogCapture::linesStartingWith(const QString& prefix) const
{
    QStringList out;
    for (const QString& line : m_lines) {
        if (line.startsWith(prefix))
            out.append(line);
    }
    return out;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogCapture* self = g_active;
    if (self && context.category && self->m_category == context.category) {
        self->m_lines.append(message);
        return;
    }
    if (self && self->m_previous)
        self->m_previous(type, context, message);
}
