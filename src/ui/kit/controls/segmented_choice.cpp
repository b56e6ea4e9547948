/*
 * Builds one checkable button per label and keeps the look of all of them in step with a single
 * index, m_current. A click does not move that index: it emits picked, and the selection changes
 * once the owner calls setCurrent. Clicks, setCurrent and theme changes all go through restyle,
 * which rewrites every button from m_current and the current theme.
 */
#include "segmented_choice.h"

#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>

SegmentedChoice::SegmentedChoice(const QStringList& labels, bool compact, QWidget* parent)
    : QWidget(parent), m_compact(compact)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(compact ? 8 : 0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels.at(i), this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        row->addWidget(button, compact ? 0 : 1);
        // Qt has already toggled the button when clicked arrives, so restyle first puts the
        // checked states back to m_current.
        connect(button, &QPushButton::clicked, this, [this, i] {
            // The checked look follows the owner's choice, which may refuse (while busy).
            restyle();
            emit picked(i);
        });
        m_buttons.append(button);
    }
    if (compact)
        row->addStretch(1);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SegmentedChoice::restyle);
    restyle();
}

void SegmentedChoice::setCurrent(int index)
{
    // An index that matches no button leaves them all unchecked. picked is not emitted here, so an
    // owner may call this from its picked handler without a loop.
    m_current = index;
    restyle();
}

void SegmentedChoice::restyle()
{
    const AppThemeData& t = currentTheme();
    const ColorScheme& s = t.scheme;
    for (int i = 0; i < m_buttons.size(); ++i) {
        QPushButton* button = m_buttons.at(i);
        const bool on = i == m_current;
        button->setChecked(on);
        if (m_compact) {
            button->setProperty("variant", QStringLiteral("chip"));
            button->setStyleSheet({});
            // A changed property does not by itself re-evaluate the style rules that select on it;
            // unpolishing and polishing again does.
            button->style()->unpolish(button);
            button->style()->polish(button);
            continue;
        }
        const bool first = i == 0;
        const bool last = i == m_buttons.size() - 1;
        const int r = 20;
        // Of three labels the first gets left radii of 20, the last right radii of 20 and the
        // middle none. Only the first keeps its left border, so neighbours share one line.
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; padding: 9px 12px;"
                           " font-size: 14px; font-weight: %4; border-top-left-radius: %5px;"
                           " border-bottom-left-radius: %5px; border-top-right-radius: %6px;"
                           " border-bottom-right-radius: %6px; %7 }"
                           "QPushButton:hover { background: %8; }")
                .arg(on ? styleSheetColor(s.secondaryContainer) : QStringLiteral("transparent"),
                     styleSheetColor(on ? s.onSecondaryContainer : s.onSurface), styleSheetColor(s.outline),
                     on ? QStringLiteral("600") : QStringLiteral("500"))
                .arg(first ? r : 0)
                .arg(last ? r : 0)
                .arg(first ? QString() : QStringLiteral("border-left: none;"),
                     styleSheetColor(on ? s.secondaryContainer : withAlpha(s.onSurface, 0.06))));
    }
}
