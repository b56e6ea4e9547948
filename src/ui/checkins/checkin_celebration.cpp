/*
 * Shows a modal celebration card with one layout for a milestone and another for other feedback.
 * CelebrationCard builds its content once, in its constructor, and its buttons close the dialog
 * before running their action. Two animations play on showing: the burst, which the card paints
 * behind its own widgets, and the entrance, for which CelebrationDialog parks the live panel off
 * screen and draws a scaled, fading picture of it. With reduced motion neither runs, and the card
 * stands at full size from the start.
 */
#include "checkin_celebration.h"

#include "animation_controller.h"
#include "checkin_burst.h"
#include "checkin_check_mark.h"
#include "kit/controls/elided_label.h"
#include "kit/icons/item_icons.h"
#include "kit/sheets/overlay_result.h"
#include "rolling_number.h"
#include "theme/curves.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kIconSide = 56;
constexpr int kSidePadding = 22;
constexpr int kBottomPadding = 14;

// The goal's emoji on a faint disc of its colour, or an outlined flag when it has none.
class GoalBadgeCheckinCelebration final : public QWidget {
public:
    GoalBadgeCheckinCelebration(std::optional<QString> icon, QColor color, QWidget* parent)
        : QWidget(parent), m_icon(std::move(icon)), m_color(std::move(color))
    {
        setFixedSize(kIconSide, kIconSide);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(m_color, 0.16));
        p.drawEllipse(QRectF(rect()));
        if (m_icon && !m_icon->isEmpty()) {
            QFont f = font();
            f.setPixelSize(28);
            p.setFont(f);
            p.setPen(currentTheme().scheme.onSurface);
            p.drawText(rect(), Qt::AlignCenter, *m_icon);
        } else {
            // The 28 px flag is centred in the 56 px disc: 14 + 28 + 14.
            ItemIcons::paint(p, ItemIcon::flag, QRectF(14, 14, 28, 28), m_color);
        }
    }

private:
    std::optional<QString> m_icon;
    QColor m_color;
};

} // namespace

CelebrationCard::CelebrationCard(const CheckinGoal& goal, const CheckinFeedback& feedback, const QString& quote,
                                 CelebrationAction writeNote, CelebrationAction poster, CelebrationAction openToday,
                                 std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_milestone(feedback.kind() == CheckinFeedbackKind::milestone),
      m_goalColor(checkinGoalColor(goal.colorValue)), m_writeNoteAction(std::move(writeNote)),
      m_posterAction(std::move(poster)), m_openTodayAction(std::move(openToday)), m_close(std::move(close)),
      m_burst(new AnimationController(kBurstMs, 0.0, this))
{
    setObjectName(QStringLiteral("celebrationCard"));
    // Must be set before buildMilestone(), which gives this colour to the rolling number. The dark
    // theme takes the goal's colour as it is, the light one its solid variant.
    m_numberColor = currentTheme().isDark() ? m_goalColor : checkinSolidColor(m_goalColor);
    m_column = new QVBoxLayout(this);
    // The layout margins include kBurstMargin, because the widget is larger than the visible card:
    // the burst may spread past the card's edge, and a widget cannot paint outside its own
    // rectangle.
    m_column->setContentsMargins(kBurstMargin + kSidePadding, kBurstMargin + kContentTop, kBurstMargin + kSidePadding,
                                 kBurstMargin + kBottomPadding);
    m_column->setSpacing(6);
    if (m_milestone)
        buildMilestone(goal, feedback);
    else
        buildClosing(feedback, quote);
    // An empty action makes this button close the dialog and do nothing more.
    m_ok = actionButton(QStringLiteral("好的"), "text", {});
    m_column->addWidget(m_ok, 0, Qt::AlignHCenter);
    connect(m_burst, &AnimationController::ticked, this, qOverload<>(&QWidget::update));
}

QWidget* CelebrationCard::buildIcon(const CheckinGoal& goal)
{
    return new GoalBadgeCheckinCelebration(goal.icon, m_goalColor, this);
}

// Appends a centred label to the column and to m_lines, so the order of the calls is both the
// order on screen and the order lines() returns.
QLabel* CelebrationCard::addLine(const QString& text, int pixelSize, int weight, const QColor& color, bool wrap)
{
    auto* label = new QLabel(text, this);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    label->setFont(f);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(wrap);
    // HexArgb keeps the colour's alpha, which the plain #RRGGBB form would drop.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    m_column->addWidget(label);
    m_lines.append(label);
    return label;
}

QPushButton* CelebrationCard::actionButton(const QString& text, const char* variant, const CelebrationAction& action)
{
    auto* button = new QPushButton(text, this);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setCursor(Qt::PointingHandCursor);
    // The lambda keeps its own copy of the action, so the reference passed in need not outlive
    // this call.
    connect(button, &QPushButton::clicked, this, [this, action] { _closeThen(action); });
    return button;
}

// Fills the column from top to bottom in call order. Missing optional parts do not stop it: no
// number shows as 0, no unit as an empty line, and no text goes to milestonePhrase() as an empty
// string.
void CelebrationCard::buildMilestone(const CheckinGoal& goal, const CheckinFeedback& feedback)
{
    const ColorScheme& s = currentTheme().scheme;
    m_column->addWidget(buildIcon(goal), 0, Qt::AlignHCenter);
    m_column->addSpacing(6);
    auto* title = new ElidedLabel(1, this);
    title->setFullText(goal.title);
    title->setProperty("textRole", QStringLiteral("secondary"));
    QFont small = title->font();
    small.setPixelSize(13);
    title->setFont(small);
    title->setAlignment(Qt::AlignCenter);
    m_column->addWidget(title);
    m_lines.append(title);

    m_number = new RollingNumber(feedback.number().value_or(0), this);
    QFont big = m_number->font();
    big.setPixelSize(56);
    big.setWeight(QFont::ExtraBold);
    m_number->setTextFont(big);
    m_number->setTextColor(m_numberColor);
    m_column->addWidget(m_number, 0, Qt::AlignHCenter);
    addLine(feedback.unitLabel().value_or(QString()), 13, 400, s.onSurfaceVariant);
    m_column->addSpacing(4);
    addLine(milestonePhrase(feedback.text().value_or(QString())), 16, 600, s.onSurface);
    if (feedback.allDoneToday()) {
        addLine(QStringLiteral("今天的 ") + QString::number(feedback.doneToday()) + QStringLiteral(" 个卡也都打完了"),
                13, 400, AppSemanticColors::of(currentTheme()).success);
    }
    m_column->addSpacing(12);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    m_writeNote = actionButton(QStringLiteral("写一句感想"), "outlined", m_writeNoteAction);
    m_poster = actionButton(QStringLiteral("生成海报"), "tonal", m_posterAction);
    // Equal stretch factors share the row's spare width evenly between the two buttons.
    row->addWidget(m_writeNote, 1);
    row->addWidget(m_poster, 1);
    m_column->addLayout(row);
}

void CelebrationCard::buildClosing(const CheckinFeedback& feedback, const QString& quote)
{
    const ColorScheme& s = currentTheme().scheme;
    m_mark = new CheckinCheckMark(1.0, AppSemanticColors::of(currentTheme()).success, kIconSide, this);
    m_column->addWidget(m_mark, 0, Qt::AlignHCenter);
    m_column->addSpacing(10);
    addLine(QStringLiteral("今天的卡都打完了"), 22, 800, s.onSurface);
    // A count of 0 or 1 gives 「明天见」, since praise for several goals would not fit; 3 gives 「3
    // 个目标，一个不落」.
    addLine(feedback.doneToday() < 2 ? QStringLiteral("明天见")
                                     : QString::number(feedback.doneToday()) + QStringLiteral(" 个目标，一个不落"),
            13, 400, s.onSurfaceVariant);
    const QString trimmed = quote.trimmed();
    // A quote of nothing but spaces is left out together with its spacing, so no empty brackets
    // appear.
    if (!trimmed.isEmpty()) {
        m_column->addSpacing(6);
        addLine(QStringLiteral("「") + trimmed + QStringLiteral("」"), 13, 400, s.onSurfaceVariant);
    }
    m_column->addSpacing(12);
    m_openToday = actionButton(QStringLiteral("看看今天的Plindo"), "tonal", m_openTodayAction);
    m_column->addWidget(m_openToday);
}

void CelebrationCard::_closeThen(const CelebrationAction& action)
{
    // The dialog goes first, so whatever the action opens lands over the page, not over the card.
    if (m_close)
        m_close();
    if (action)
        action();
}

QStringList CelebrationCard::lines() const
{
    QStringList out;
    for (QLabel* label : m_lines) {
        // An elided label may be showing shortened text, so its full text is taken instead.
        auto* elided = qobject_cast<ElidedLabel*>(label);
        out.append(elided ? elided->fullText() : label->text());
    }
    return out;
}

// Supplies the three colours BurstPainter needs; with fewer it draws no dots. The secondary colour
// stands in when the scheme has no valid tertiary.
QList<QColor> CelebrationCard::burstColors() const
{
    const ColorScheme& s = currentTheme().scheme;
    return {m_goalColor, AppSemanticColors::of(currentTheme()).success,
            s.tertiary.isValid() ? s.tertiary : s.secondary};
}

// The visible card without its burst margin. Painting, the burst's origin and the outside-press
// test share this rectangle, so they agree on where the card ends.
QRect CelebrationCard::cardRect() const
{
    return rect().adjusted(kBurstMargin, kBurstMargin, -kBurstMargin, -kBurstMargin);
}

// The width is that of the visible card, without the burst margins. updateGeometry() tells the
// enclosing layout that sizeHint() has changed.
void CelebrationCard::setCardWidth(int width)
{
    m_cardWidth = std::min(width, kMaxCardWidth);
    updateGeometry();
}

int CelebrationCard::heightForWidth(int width) const
{
    // This width includes the burst margins, because they are part of the column's contents
    // margins.
    return m_column->heightForWidth(width);
}

QSize CelebrationCard::sizeHint() const
{
    const int width = m_cardWidth + 2 * kBurstMargin;
    return {width, heightForWidth(width)};
}

void CelebrationCard::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; the flag keeps the burst to the first time. With
    // reduced motion the burst's value stays 0, at which BurstPainter paints nothing.
    if (m_started)
        return;
    m_started = true;
    if (!motion::reduceMotion())
        m_burst->forward(0);
}

void CelebrationCard::mousePressEvent(QMouseEvent* event)
{
    // The burst margin lies outside the card: a press there is a press on the barrier.
    if (!cardRect().contains(event->position().toPoint()) && m_close) {
        event->accept();
        m_close();
        return;
    }
    QWidget::mousePressEvent(event);
}

void CelebrationCard::paintEvent(QPaintEvent*)
{
    const AppThemeData& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(t.controls.dialogBackground);
    p.drawRoundedRect(QRectF(cardRect()), t.tokens.dialogRadius, t.tokens.dialogRadius);
    // BurstPainter works in the card's coordinates, so the origin moves from the widget's corner
    // to the card's. Child widgets paint over their parent, which keeps the dots behind the text
    // and buttons.
    p.translate(cardRect().topLeft());
    BurstPainter{m_burst->value(), burstColors()}.paint(p, cardRect().width());
}

CelebrationDialog::CelebrationDialog(QWidget* context, const CheckinGoal& goal, const CheckinFeedback& feedback,
                                     const QString& quote, CelebrationAction openToday, CelebrationAction poster,
                                     CelebrationAction writeNote)
    : ModalOverlay(context, 0.54)
{
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    m_card = new CelebrationCard(
        goal, feedback, quote, std::move(writeNote), std::move(poster), std::move(openToday),
        [this] { closeWith(true); }, panel());
    layout->addWidget(m_card);
    // Leaves 40 px on each side but asks for at least 200: a parent 400 px wide gives 320, one of
    // 240 gives 200. setCardWidth() then applies the upper limit.
    if (parentWidget())
        m_card->setCardWidth(std::max(200, parentWidget()->width() - 80));
    showOverlay();
    if (!motion::reduceMotion()) {
        // The card stays shown (its burst starts with the entrance) but out of sight, and is drawn from a
        // picture of itself while it grows: widgets themselves do not scale.
        relayout();
        m_enter = new AnimationController(kEnterMs, 0.0, this);
        connect(m_enter, &AnimationController::ticked, this, &CelebrationDialog::onEnterTick);
        // onEnterTick() has left the panel far to the left, so the overlay is laid out again once
        // the picture is dropped.
        connect(m_enter, &AnimationController::completed, this, [this] {
            m_frame = QPixmap();
            relayout();
            update();
        });
        // forward() emits a tick before it returns, so both connections must already exist: that
        // tick moves the panel away and takes the first picture.
        m_enter->forward(0);
    }
}

double CelebrationDialog::entranceScale() const
{
    const double t = m_enter ? m_enter->value() : 1.0;
    // Grows from 0.86 to 1 and, as an ease-out-back curve overshoots, passes slightly beyond full
    // size before settling. Without an entrance t is 1.
    return 0.86 + 0.14 * curves::easeOutBack(t);
}

double CelebrationDialog::entranceOpacity() const
{
    return m_enter ? std::clamp(m_enter->value(), 0.0, 1.0) : 1.0;
}

bool CelebrationDialog::isEntering() const
{
    return m_enter && m_enter->isAnimating();
}

void CelebrationDialog::onEnterTick()
{
    if (!isEntering())
        return;
    const QRect home = panelGeometry();
    // Puts the panel's right edge at x = -10000 whatever its width: with home.right() at 400 the
    // shift is -10400. The panel stays shown, so its own animations go on.
    panel()->setGeometry(home.translated(-home.right() - 10000, 0));
    // Taken anew on each tick, so the picture follows the burst as it moves.
    m_frame = panel()->grab();
    update();
}

// Centres the card with its burst margins in the overlay. It also sets the card's width, because
// the height depends on how the text wraps at that width; a change to the sizing here belongs in
// the constructor's calculation too.
QRect CelebrationDialog::panelGeometry() const
{
    const int cardWidth = std::min(CelebrationCard::kMaxCardWidth, std::max(200, width() - 80));
    m_card->setCardWidth(cardWidth);
    const int w = cardWidth + 2 * CelebrationCard::kBurstMargin;
    const int h = m_card->heightForWidth(w);
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void CelebrationDialog::paintEvent(QPaintEvent* event)
{
    ModalOverlay::paintEvent(event);
    if (m_frame.isNull() || !isEntering())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(entranceOpacity());
    const QRectF target = panelGeometry();
    const double scale = entranceScale();
    // The origin moves to the centre, the scale is applied, and half the size is taken back, so
    // the card grows about its middle and not from a corner.
    p.translate(target.center());
    p.scale(scale, scale);
    p.translate(-target.width() / 2, -target.height() / 2);
    // The source rectangle is in the pixmap's own pixels and the target in logical ones, so the
    // picture keeps its size on a high-density screen.
    p.drawPixmap(QRectF(0, 0, target.width(), target.height()), m_frame, QRectF(m_frame.rect()));
}

// The feedback, goal and quote are taken by value, so the coroutine's frame owns them and no
// caller's object has to outlive the dialog.
QCoro::Task<void> showCheckinCelebration(QWidget* context, CheckinFeedback feedback, CheckinGoal goal,
                                         CelebrationAction openToday, CelebrationAction poster,
                                         CelebrationAction writeNote, QString quote)
{
    auto* dialog = new CelebrationDialog(context, goal, feedback, quote, std::move(openToday), std::move(poster),
                                         std::move(writeNote));
    const std::optional<QVariant> closed = co_await overlayResult(dialog);
    // The result is not needed, because the card itself runs the chosen action.
    Q_UNUSED(closed);
}
