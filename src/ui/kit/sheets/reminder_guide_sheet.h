#pragma once

#include <QCoroTask>
#include <QWidget>

class QToolButton;

// The guide for letting the application run in the background, for reminders or for home-screen
// widgets: title, introduction, the two settings buttons and one expandable tile per phone maker, the
// user's own maker first.
class ReminderGuideView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderGuideView)
public:
    enum class Topic { reminders, widgets };

    explicit ReminderGuideView(Topic topic, QWidget* parent = nullptr);

    // Rebuilds the tiles for a maker (lower case; empty when unknown). Tiles keep their open state.
    void setMaker(const QString& maker);
    QString maker() const { return m_maker; }

private:
    void rebuildTiles();

    QString m_maker;
    QWidget* m_tiles = nullptr;
    // Open states the user chose, by "guide-" and the guide's name.
    QHash<QString, bool> m_expanded;
};

// Open the guide as a bottom sheet over the window of `context`; complete when it closes.
QCoro::Task<> showReminderGuideSheet(QWidget* context);
QCoro::Task<> showWidgetGuideSheet(QWidget* context);
