#pragma once

#include "kit/pages/scroll_page.h"

#include <QList>

class HelpTopicTile;
struct HelpTopic;

// "使用帮助": one card per area of the application, each opened and closed on its own; all start closed
// every time the page is opened.
class HelpScreen final : public ScrollPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpScreen)
public:
    static inline const QString kClosingLine = QStringLiteral("还有问题？在「设置 → 联系与反馈」告诉我们");

    explicit HelpScreen(QWidget* parent = nullptr);

    QList<HelpTopicTile*> tiles() const { return m_tiles; }

private:
    QList<HelpTopicTile*> m_tiles;
};
