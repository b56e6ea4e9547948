#pragma once

#include <QByteArray>
#include <QStringList>

// Records the messages of one logging category while it lives (they are not printed), so a test can
// check which diagnostic lines were written. One at a time.
class LogCapture final {
public:
    explicit LogCapture(QByteArray category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const QStringList& lines() const { return m_lines; }
    // Lines that start with the prefix.
    QStringList linesStartingWith(const QString& prefix) const;
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QByteArray m_category;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};
