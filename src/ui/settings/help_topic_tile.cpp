/*
 * Shows one help topic as a card whose header folds and unfolds the text beneath it. The header is
 * a checkable button that paints itself; its toggled signal runs setExpanded, which brings the
 * flag, the header's checked state and the body's visibility into line, whether the change came
 * from a click or from code. The constructor creates the labels and dots once and keeps pointers
 * to them. Fonts, colours and dot positions come from restyle, which runs at the end of
 * construction and again on each theme change.
 */
#include "help_topic_tile.h"

#include "kit/controls/app_card.h"
#include "kit/icons/app_icons.h"
#include "kit/icons/nav_icons.h"
#include "kit/icons/settings_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/paint/paint_kit.h"
#include "theme/theme_controller.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The icons come from several painters, and this switch hides that from the header. It has no
// default branch, so a compiler can warn when a new enumerator is left out.
void paintHelpIcon(QPainter& p, HelpIcon icon, const QRectF& box, const QColor& color)
{
    switch (icon) {
    case HelpIcon::sun:
        return NavIcons::paint(p, NavIcon::sun, false, box, color);
    case HelpIcon::inbox:
        return paintTintedIcon(p, AppIcons::inbox(), box, color);
    case HelpIcon::quadrants:
        return NavIcons::paint(p, NavIcon::quadrants, false, box, color);
    case HelpIcon::calendar:
        return NavIcons::paint(p, NavIcon::calendar, false, box, color);
    case HelpIcon::taskDone:
        return NavIcons::paint(p, NavIcon::taskDone, true, box, color);
    case HelpIcon::hourglass:
        return NavIcons::paint(p, NavIcon::hourglass, false, box, color);
    case HelpIcon::lightBulb:
        return NavIcons::paint(p, NavIcon::lightBulb, false, box, color);
    case HelpIcon::repeat:
        return TodayIcons::paint(p, TodayIcon::repeat, box, color);
    }
}

// The tappable title row: the topic's icon, its title and a chevron that turns with the state.
class TopicHeader final : public QAbstractButton {
public:
    TopicHeader(const HelpTopic& topic, QWidget* parent) : QAbstractButton(parent), m_icon(topic.icon)
    {
        setText(topic.title);
        // Being checkable, the button flips its own state on a click and emits toggled, which is
        // what drives the tile.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(topic.title);
        setMinimumHeight(40);
    }

    QSize sizeHint() const override { return {240, 40}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeData& t = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || hasFocus())
            p.fillRect(rect(), withAlpha(t.scheme.onSurface, 0.04));
        // Icon and chevron are centred on this line: at a height of 40 it is 20, so the icon spans
        // 8 to 32 and the chevron 9 to 31.
        const double mid = height() / 2.0;
        paintHelpIcon(p, m_icon, QRectF(4, mid - 12, 24, 24), t.scheme.primary);
        QFont font = t.text.bodyLarge.font();
        font.setWeight(QFont::Medium);
        p.setFont(font);
        p.setPen(t.scheme.onSurface);
        // The text begins 16 px after the icon, which ends at 28. Its right edge is 44 + width -
        // 84 = width - 40, which leaves 10 px before the chevron.
        p.drawText(QRectF(44, 0, width() - 84, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        SettingsIcons::paint(p, isChecked() ? SettingsIcon::chevronDown : SettingsIcon::chevronRight,
                             QRectF(width() - 30, mid - 11, 22, 22), t.scheme.onSurfaceVariant);
    }
    bool event(QEvent* event) override
    {
        // The background depends on underMouse(), so the row must be repainted both when the
        // pointer comes in and when it leaves.
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            update();
        return QAbstractButton::event(event);
    }

private:
    HelpIcon m_icon;
};

// The round dot before a point, set at the middle of the first text line.
class PointDot final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(currentTheme().scheme.onSurfaceVariant);
        // The dot fills the bottom 4 px of the widget. The height above it is the offset from the
        // row's top, which restyle sets through the widget's size.
        p.drawEllipse(QRectF(0, height() - 4, 4, 4));
    }
};

} // namespace

HelpTopicTile::HelpTopicTile(const HelpTopic& topic, QWidget* parent)
    : QWidget(parent), m_topic(topic)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(this);
    outer->addWidget(card);
    m_header = new TopicHeader(topic, card);
    m_body = new QWidget(card);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(0);
    column->addWidget(m_header);
    column->addWidget(m_body);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(16, 0, 16, 16);
    body->setSpacing(8);
    // For a topic without an intro m_intro stays null, so the other methods test it before use.
    if (topic.intro) {
        m_intro = new QLabel(*topic.intro, m_body);
        m_intro->setWordWrap(true);
        body->addWidget(m_intro);
    }
    for (const QString& point : topic.points) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        auto* dot = new PointDot(m_body);
        auto* text = new QLabel(point, m_body);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Top alignment keeps the dot beside the first line. Without it the layout would centre
        // the dot against a point that wraps over several lines.
        row->addWidget(dot, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        body->addLayout(row);
        m_points.append(text);
        m_dots.append(dot);
    }
    // Matches the initial m_expanded of false and the unchecked header; the three must start out
    // equal.
    m_body->hide();
    connect(m_header, &QAbstractButton::toggled, this, &HelpTopicTile::setExpanded);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &HelpTopicTile::restyle);
    restyle();
}

// Opens or closes the card, and is both the public setter and the slot of the header's toggled
// signal. Called from code with true, it stores the flag, then setChecked emits toggled and enters
// here again; the comparison ends that inner call, and the body is shown. After a click the header
// is already checked, so setChecked changes nothing.
void HelpTopicTile::setExpanded(bool expanded)
{
    if (m_expanded == expanded)
        return;
    // Must be stored before setChecked, or the nested call would not see the new value and would
    // recurse.
    m_expanded = expanded;
    m_header->setChecked(expanded);
    m_body->setVisible(expanded);
}

QStringList HelpTopicTile::shownTexts() const
{
    QStringList out;
    if (!m_expanded)
        return out;
    // isVisibleTo asks whether the label would show if the tile did, so the answer does not depend
    // on the page being on screen.
    if (m_intro && m_intro->isVisibleTo(this))
        out << m_intro->text();
    for (const QLabel* point : m_points)
        out << point->text();
    return out;
}

void HelpTopicTile::restyle()
{
    const AppThemeData& t = currentTheme();
    const TextStyle& style = t.text.bodyMedium;
    QPalette muted = palette();
    muted.setColor(QPalette::WindowText, t.scheme.onSurfaceVariant);
    if (m_intro) {
        m_intro->setFont(style.font());
        m_intro->setPalette(muted);
    }
    QPalette plain = palette();
    plain.setColor(QPalette::WindowText, t.scheme.onSurface);
    // The dot's top sits at half a text line less 2 px: the middle of the first line.
    const int dotTop = std::max(0, int(style.lineHeightPx() / 2 - 2));
    for (QLabel* point : m_points) {
        point->setFont(style.font());
        point->setPalette(plain);
    }
    for (QWidget* dot : m_dots)
        dot->setFixedSize(4, dotTop + 4);
    // The header reads the theme while painting, so a repaint is enough.
    m_header->update();
}
