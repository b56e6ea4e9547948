/*
 * Shows where an entry of a plan came from, once as a small coloured tag and once as a two-line
 * note with a button. Both widgets keep a guarded pointer to the state and a link, and look the
 * wish or plan up again by that link on each change of the state. Their constructors end with the
 * same refresh, so the first display and later updates take one path. The note also remembers the
 * id of the plan it last found, which its button needs to open the plan.
 */
#include "wish_tag.h"

#include "kit/icons/item_icons.h"
#include "kit/sheets/modal_overlay.h"
#include "plans/wish_plan_route.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

const QString kPlanFallback = QStringLiteral("心愿计划");
// A link with this task key stands for the plan's container, not for a task in a phase, so the
// source line drops the phase and the hint about edits.
const QString kProjectTaskKeyWishTag = QStringLiteral("_project");

QColor blend(const QColor& from, const QColor& to, double t)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t),
                            float(from.alphaF() + (to.alphaF() - from.alphaF()) * t));
}

} // namespace

WishTag::WishTag(AppState& state, PlanLink link, int maxChars, QWidget* parent)
    : AppTag(QString(), parent), m_state(&state), m_link(std::move(link)), m_maxChars(maxChars)
{
    setIcon(ItemIcons::icon(ItemIcon::route));
    connect(&state, &AppState::changed, this, &WishTag::refresh);
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] {
        // m_color holds the wish's raw colour, which a new theme does not alter, so refresh would
        // return early and keep a blend with the old theme. Clearing both values forces a new one.
        m_color.reset();
        m_title.clear();
        refresh();
    });
    refresh();
}

QString WishTag::shortName(const QString& text, int n)
{
    // Counts graphemes, so an emoji made of several code units is not split. The cut is noted at
    // the n-th boundary, but one more must follow before the text counts as too long: with n = 3,
    // "abc" stays whole and "abcd" becomes "abc…". n must be at least 1 for the cut to be set.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = -1;
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == n)
            cut = finder.position();
        if (count > n)
            return text.left(cut) + QStringLiteral("…");
    }
    return text;
}

void WishTag::refresh()
{
    // A destroyed state is treated like a missing wish. In that case title and colour equal the
    // members' initial values on the first run, and the empty label is what lets the fallback text
    // through.
    const std::optional<LifeGoal> wish = m_state ? m_state->lifeGoalById(m_link.wishId) : std::nullopt;
    const QString title = wish ? wish->title : QString();
    const std::optional<quint32> color = wish ? std::optional<quint32>(wish->color()) : std::nullopt;
    // Only the wish's title and colour matter: other changes of the state leave the tag alone.
    if (title == m_title && color == m_color && !label().isEmpty())
        return;
    m_title = title;
    m_color = color;
    if (!wish) {
        setLabel(kPlanFallback);
        setColor(QColor());
        return;
    }
    setLabel(shortName(title, m_maxChars));
    setColor(blend(QColor::fromRgba(*color), currentTheme().scheme.onSurface, 0.38));
}

PlanSourceLine::PlanSourceLine(AppState& state, std::optional<PlanLink> link, QWidget* parent)
    : QWidget(parent), m_state(&state), m_link(std::move(link))
{
    auto* row = new QHBoxLayout(this);
    // The left margin of 36 keeps the texts clear of the icon, which paintEvent draws from x = 12
    // to 28.
    row->setContentsMargins(36, 8, 6, 8);
    row->setSpacing(8);
    auto* lines = new QVBoxLayout();
    lines->setSpacing(2);
    m_first = new QLabel(this);
    m_first->setFont(currentTheme().text.labelLarge.font());
    m_first->setWordWrap(true);
    lines->addWidget(m_first);
    m_second = new QLabel(this);
    m_second->setProperty("textRole", QStringLiteral("secondary"));
    m_second->setFont(currentTheme().text.bodySmall.font());
    m_second->setWordWrap(true);
    lines->addWidget(m_second);
    row->addLayout(lines, 1);
    m_view = new QPushButton(QStringLiteral("查看计划"), this);
    m_view->setProperty("variant", QStringLiteral("text"));
    m_view->setProperty("size", QStringLiteral("compact"));
    row->addWidget(m_view, 0, Qt::AlignVCenter);
    connect(m_view, &QPushButton::clicked, this, [this] {
        if (m_planId.isEmpty())
            return;
        // Pages open beneath the window's sheets: the editor this line stands in gives way first.
        QWidget* anchor = window();
        // Dismisses the nearest overlay among the parents and no other. Outside an overlay the
        // walk ends at the top and the plan opens directly.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* overlay = qobject_cast<ModalOverlay*>(w)) {
                overlay->dismiss();
                break;
            }
        }
        openWishPlan(anchor, m_planId);
    });
    connect(&state, &AppState::changed, this, &PlanSourceLine::refresh);
    refresh();
}

QString PlanSourceLine::firstLine() const
{
    // isHidden asks for the widget's own flag, not whether it is on screen, so the text can be
    // read before the editor is shown.
    return isHidden() ? QString() : m_first->text();
}

QString PlanSourceLine::secondLine() const
{
    return isHidden() || m_second->isHidden() ? QString() : m_second->text();
}

void PlanSourceLine::refresh()
{
    // Everything after the early return dereferences m_link, so planOf must find no plan for an
    // empty link.
    const std::optional<WishPlan> plan = m_state ? m_state->planOf(m_link) : std::nullopt;
    if (!plan) {
        m_planId.clear();
        hide();
        return;
    }
    m_planId = plan->id;
    const std::optional<LifeGoal> wish = m_state->wishOfPlan(*plan);
    const bool container = m_link->taskKey == kProjectTaskKeyWishTag;
    QString first = QStringLiteral("来自心愿「") + (wish ? wish->title : QString()) + QStringLiteral("」的计划");
    // The phase is stored from zero: phase 0 reads "第 1 阶段".
    if (!container)
        first += QStringLiteral(" · 第 ") + QString::number(m_link->phase + 1) + QStringLiteral(" 阶段");
    m_first->setText(first);
    m_second->setVisible(!container);
    m_second->setText(m_link->edited ? QStringLiteral("你手动改过它，之后调整计划时不会动这一条")
                                     : QStringLiteral("改了名字或时间后，之后调整计划时不会再动这一条"));
    show();
}

void PlanSourceLine::paintEvent(QPaintEvent*)
{
    const AppThemeData& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(t.scheme.surfaceContainerHighest, 0.5));
    const double radius = AppShapes::of(t).sm;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    // The icon follows the middle of the first label, not of the whole box: with the label's
    // centre at y = 18 the 16-pixel icon starts at 10.5.
    ItemIcons::paint(p, ItemIcon::route, QRectF(12, m_first->geometry().center().y() - 8 + 0.5, 16, 16),
                     t.scheme.primary);
}
