#pragma once

#include <QList>
#include <QString>
#include <optional>

// The icon before a help topic's title.
enum class HelpIcon { sun, inbox, quadrants, calendar, taskDone, hourglass, lightBulb, repeat };

// One topic of the help page: its name, an optional line above the points, and the points.
struct HelpTopic {
    QString title;
    HelpIcon icon;
    std::optional<QString> intro;
    QStringList points;

    // The eight topics in the order the page shows them.
    static const QList<HelpTopic>& all();
};
