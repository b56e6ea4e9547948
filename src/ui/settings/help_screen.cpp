/*
 * Fills a scrolling page with one tile per help topic, in list order, and ends it with a closing
 * line that follows the theme.
 */
#include "help_screen.h"

#include "help_topic_tile.h"
#include "help_topics.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QVBoxLayout>

HelpScreen::HelpScreen(QWidget* parent)
    : ScrollPage(QStringLiteral("使用帮助"), 720, QMargins(16, 8, 16, 32), parent)
{
    setObjectName(QStringLiteral("help"));
    for (const HelpTopic& topic : HelpTopic::all()) {
        auto* tile = new HelpTopicTile(topic, body());
        // The gap goes before every tile but the first, so three tiles get two gaps.
        if (!m_tiles.isEmpty())
            column()->addSpacing(8);
        column()->addWidget(tile);
        m_tiles.append(tile);
    }
    column()->addSpacing(12);
    auto* closing = new QLabel(kClosingLine, body());
    closing->setAlignment(Qt::AlignCenter);
    closing->setWordWrap(true);
    column()->addWidget(closing);
    column()->addStretch(1);
    auto restyle = [closing] {
        const AppThemeData& t = currentTheme();
        closing->setFont(t.text.bodySmall.font());
        QPalette palette = closing->palette();
        palette.setColor(QPalette::WindowText, t.scheme.outline);
        closing->setPalette(palette);
    };
    // The label is the context object, so the connection ends with it and the captured pointer is
    // not used afterwards.
    connect(&ThemeController::instance(), &ThemeController::changed, closing, restyle);
    // The signal reports only later changes; the first styling is done by hand.
    restyle();
}
