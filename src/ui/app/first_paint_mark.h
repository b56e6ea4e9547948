#pragma once

#include <QObject>
#include <QString>

// For start-up checks run from outside: once the first screen the user lands on (the home shell, or the
// sign-in screen) has been painted and put on screen, appends "<screen> <ms since the epoch>" to a file.
// Installed only when PLINDO_FIRST_PAINT_FILE names that file.
class FirstPaintMark final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FirstPaintMark)
public:
    // Watches the application's paints when the environment asks for it; otherwise does nothing.
    static void installFromEnvironment();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FirstPaintMark(QString path);
    void write(const QString& screen);

    QString m_path;
    bool m_due = false;
};
