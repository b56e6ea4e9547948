#pragma once

#include "help_topics.h"

#include <QWidget>

class QAbstractButton;
class QLabel;

// One help topic as a card: the header (icon and title) opens and closes the intro and the points.
class HelpTopicTile final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpTopicTile)
public:
    explicit HelpTopicTile(const HelpTopic& topic, QWidget* parent = nullptr);

    QString title() const { return m_topic.title; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QAbstractButton* header() const { return m_header; }
    // What the open card shows, top to bottom: the intro (when the topic has one), then every point.
    QStringList shownTexts() const;

private:
    void restyle();

    HelpTopic m_topic;
    bool m_expanded = false;
    QAbstractButton* m_header;
    QWidget* m_body;
    QLabel* m_intro = nullptr;
    QList<QLabel*> m_points;
    QList<QWidget*> m_dots;
};
