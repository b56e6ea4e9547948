/*
 * Shows the life wishes under a header with a count and two buttons, one for the template library
 * and one for a new wish. Each change of the state or theme runs rebuild, which throws the list's
 * widgets away and makes new ones from the current wishes. The header's widgets stay and just get
 * new icons and text, and whether the achieved wishes are unfolded is kept in a member, so it
 * outlasts a rebuild. The sheets are opened without waiting for a result; the list picks up new
 * wishes through the state's changed signal.
 */
#include "wishes_section.h"

#include "kit/controls/elided_label.h"
#include "kit/controls/section_header.h"
#include "kit/icons/focus_icons.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/wish_editor_icons.h"
#include "plans/wish_editor_sheet.h"
#include "plans/wish_template_sheet.h"
#include "state/app_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"
#include "wishes_section_tile.h"

#include <QHBoxLayout>
#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A fixed colour, not one of the theme's, so the check mark looks the same in each theme.
constexpr QRgb kGoldWishesSection = 0xFFF5B502;

// The softly tinted prompt shown while there are no wishes; its texts wrap with the column's width.
class PromptBox final : public QAbstractButton {
public:
    explicit PromptBox(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }

protected:
    // QAbstractButton paints nothing by itself, so the tinted box is drawn here, and the child
    // labels draw the texts over it. The tint rises from 0.08 to 0.12 under the mouse.
    void paintEvent(QPaintEvent*) override
    {
        const AppThemeData& theme = currentTheme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(theme.scheme.primary, underMouse() ? 0.12 : 0.08));
        const double radius = AppShapes::of(theme).md;
        p.drawRoundedRect(QRectF(rect()), radius, radius);
    }
    // The tint depends on underMouse, so entering and leaving each need a repaint for the change
    // to show.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

} // namespace

WishesSection::WishesSection(AppState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("wishesSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    auto* title = new SectionHeader(QStringLiteral("人生愿望"), this);
    // The title takes no more than its natural width, and the count beside it ignores its own. The
    // count thus fills what is left and is elided in a narrow column instead of widening the
    // section.
    title->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    header->addWidget(title);
    m_count = new ElidedLabel(1, this);
    m_count->setObjectName(QStringLiteral("wishCount"));
    m_count->setProperty("textRole", QStringLiteral("bodySmall"));
    m_count->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(m_count, 1);
    m_templates = new QToolButton(this);
    m_templates->setObjectName(QStringLiteral("wishTemplates"));
    m_templates->setAutoRaise(true);
    m_templates->setFixedSize(36, 36);
    m_templates->setIconSize(QSize(20, 20));
    m_templates->setToolTip(QStringLiteral("愿望模板库"));
    m_templates->setAccessibleName(QStringLiteral("愿望模板库"));
    m_templates->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_templates);
    m_wish = new QPushButton(QStringLiteral("许愿"), this);
    m_wish->setObjectName(QStringLiteral("wishNew"));
    m_wish->setProperty("variant", QStringLiteral("text"));
    m_wish->setProperty("size", QStringLiteral("compact"));
    m_wish->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_wish);
    column->addLayout(header);

    m_list = new QWidget(this);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    column->addWidget(m_list);

    // The sheet runs on as a coroutine after the click returns, so its task is dropped on purpose.
    // The same holds for the other buttons that open sheets.
    connect(m_templates, &QToolButton::clicked, this, [this] {
        if (m_state)
            (void)showLifeGoalTemplateSheet(this, *m_state);
    });
    connect(m_wish, &QPushButton::clicked, this, [this] {
        if (m_state)
            (void)showLifeGoalEditor(this, *m_state);
    });
    connect(&state, &AppState::changed, this, &WishesSection::rebuild);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &WishesSection::rebuild);
    rebuild();
}

// Reads the tiles from the layout instead of keeping a second list that could fall out of step.
// They come in display order, and achieved wishes are among them only while unfolded.
QList<WishTile*> WishesSection::tiles() const
{
    QList<WishTile*> out;
    for (int i = 0; i < m_listLayout->count(); ++i) {
        // The cast gives null for the prompt, the template button and the achieved header, which
        // skips them.
        if (auto* tile = qobject_cast<WishTile*>(m_listLayout->itemAt(i)->widget()))
            out.append(tile);
    }
    return out;
}

void WishesSection::clearList()
{
    // takeAt hands over the layout item but not its widget, so both have to be disposed of.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // The widget is hidden at once and deleted later: rebuild can run inside a click of
            // the achieved header, and deleting that button during its own signal would crash.
            // Without hiding, the old widgets could be seen beside the new ones until the event
            // loop removes them.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These point to widgets that are about to be deleted; rebuild sets again those that the new
    // list has.
    m_achievedHeader = nullptr;
    m_emptyBox = nullptr;
    m_emptyTemplates = nullptr;
}

void WishesSection::rebuild()
{
    if (!m_state)
        return;
    const AppThemeData& theme = currentTheme();
    // The icons are made with a theme colour baked in, so they are made anew here, as this also
    // runs on a theme change.
    m_templates->setIcon(ItemIcons::icon(ItemIcon::gridView, theme.scheme.onSurfaceVariant));
    m_wish->setIcon(ItemIcons::icon(ItemIcon::sparkle, theme.scheme.primary));
    clearList();
    const QList<LifeGoal> goals = m_state->lifeGoals();
    const int total = m_state->lifeGoalCount();
    const int achieved = m_state->achievedLifeGoalCount();
    // With 3 of 12 achieved this reads "已圆梦 3/12". Without wishes the text is empty, but the label
    // keeps its stretch, so the buttons stay at the right edge.
    m_count->setFullText(total > 0 ? QStringLiteral("已圆梦 %1/%2").arg(achieved).arg(total) : QString());

    if (goals.isEmpty()) {
        // A plain QAbstractButton takes its size from its layout, so the box grows when the texts
        // wrap. A QPushButton would reckon its size from its own text and icon.
        m_emptyBox = new PromptBox(m_list);
        m_emptyBox->setObjectName(QStringLiteral("wishEmpty"));
        m_emptyBox->setAccessibleName(QStringLiteral("许下第一个愿望"));
        auto* box = new QVBoxLayout(m_emptyBox);
        box->setContentsMargins(16, 14, 16, 14);
        box->setSpacing(6);
        auto* icon = new IconBox(ItemIcons::icon(ItemIcon::sparkle, theme.scheme.primary), 22, m_emptyBox);
        auto* first = new QLabel(QStringLiteral("看一次极光、带爸妈旅行、写一本书……"), m_emptyBox);
        first->setFont(AppTextRoles::bodyStrong(theme.text).font());
        auto* second = new QLabel(QStringLiteral("写下此生想完成的事，别让它们只是想想。"), m_emptyBox);
        second->setProperty("textRole", QStringLiteral("secondary"));
        // The icon and the labels let the mouse through, so a click anywhere in the box reaches
        // the button beneath.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->addWidget(icon, 0, Qt::AlignLeft);
        for (QLabel* label : {first, second}) {
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setWordWrap(true);
            box->addWidget(label);
        }
        m_listLayout->addWidget(m_emptyBox);
        m_emptyTemplates = new QPushButton(QStringLiteral("想不出来？从模板库挑几条"), m_list);
        m_emptyTemplates->setObjectName(QStringLiteral("wishEmptyTemplates"));
        m_emptyTemplates->setProperty("variant", QStringLiteral("text"));
        m_emptyTemplates->setProperty("size", QStringLiteral("compact"));
        m_emptyTemplates->setIcon(ItemIcons::icon(ItemIcon::gridView, theme.scheme.primary));
        m_emptyTemplates->setCursor(Qt::PointingHandCursor);
        m_listLayout->addWidget(m_emptyTemplates, 0, Qt::AlignLeft);
        // This connection ends when its button is deleted, so repeated rebuilds do not pile up
        // handlers.
        connect(m_emptyBox, &QAbstractButton::clicked, this, [this] {
            if (m_state)
                (void)showLifeGoalEditor(this, *m_state);
        });
        connect(m_emptyTemplates, &QPushButton::clicked, this, [this] {
            if (m_state)
                (void)showLifeGoalTemplateSheet(this, *m_state);
        });
        return;
    }

    // Open wishes come first, in the state's order; the achieved ones wait for a second pass below
    // their header. With 5 wishes, 2 of them achieved, there are 3 tiles and the header, and 2
    // more tiles when unfolded.
    for (const LifeGoal& goal : goals) {
        if (!goal.achievedAt)
            m_listLayout->addWidget(new WishTile(*m_state, goal, m_list));
    }
    if (achieved > 0) {
        m_achievedHeader = new QPushButton(m_list);
        m_achievedHeader->setObjectName(QStringLiteral("wishAchievedHeader"));
        m_achievedHeader->setProperty("variant", QStringLiteral("text"));
        m_achievedHeader->setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(m_achievedHeader);
        row->setContentsMargins(8, 0, 8, 0);
        row->setSpacing(8);
        auto* check = new IconBox(WishIcons::icon(WishIcon::checkCircleFilled, QColor::fromRgba(kGoldWishesSection)), 18,
                                  m_achievedHeader);
        auto* text = new QLabel(QStringLiteral("已圆梦 %1").arg(achieved), m_achievedHeader);
        text->setObjectName(QStringLiteral("achievedCount"));
        // The arrow is chosen when the header is built, so unfolding needs a rebuild to turn it.
        auto* fold = new IconBox(ItemIcons::icon(m_showAchieved ? ItemIcon::expandLess : ItemIcon::expandMore,
                                                 theme.scheme.onSurfaceVariant),
                                 18, m_achievedHeader);
        // The parts have different types, so the list names their common base; a bare braced list
        // would not compile.
        for (QWidget* part : std::initializer_list<QWidget*>{check, text, fold}) {
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(part);
        }
        row->addStretch(1);
        // The button has no text of its own and does not count its layout in its size, so its
        // height is set by hand.
        m_achievedHeader->setMinimumHeight(36);
        m_listLayout->addWidget(m_achievedHeader);
        connect(m_achievedHeader, &QPushButton::clicked, this, [this] {
            // The flag changes before the rebuild, which reads it for the arrow and the tiles. The
            // rebuild also retires the very button being clicked, which clearList allows for by
            // deleting late.
            m_showAchieved = !m_showAchieved;
            rebuild();
        });
    }
    // The flag may still be set when no achieved wish is left; the loop then finds none and adds
    // nothing.
    if (m_showAchieved) {
        for (const LifeGoal& goal : goals) {
            if (goal.achievedAt)
                m_listLayout->addWidget(new WishTile(*m_state, goal, m_list));
        }
    }
}
