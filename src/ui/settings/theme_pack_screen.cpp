/*
 * Shows the theme packs as a grid of cards and passes the chosen one on. A click, a key or a
 * screen reader's press all end in ThemePackCard::pick, whose signal reaches
 * ThemePackScreen::select; that calls the installed handler or else stores the choice. Cards do
 * not mark themselves: refresh compares each card with the controller's pack, once at construction
 * and again on each theme change. ThemePackList computes its layout in one function, used both to
 * report its height and to place its children.
 */
#include "theme_pack_screen.h"

#include "kit/icons/app_icons.h"
#include "services/storage/prefs_store.h"
#include "theme/theme_controller.h"
#include "theme/theme_pack_choice.h"
#include "theme_pack_preview.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr double kCardRadiusThemePackScreen = 16;
constexpr int kCardPad = 10;
constexpr int kNameSize = 14;
constexpr int kTaglineSize = 11;
constexpr int kCheckSize = 18;
constexpr int kGridGap = 12;
constexpr double kCardAspect = 0.78; // width / height

QFont sizedFont(int pixelSize, int weight)
{
    QFont f = QApplication::font();
    f.setPixelSize(pixelSize);
    f.setWeight(QFont::Weight(weight));
    return f;
}

// Rounded up, so that a text box of this height does not cut off a fraction of a pixel.
int lineHeight(const QFont& font)
{
    return int(std::ceil(QFontMetricsF(font).height()));
}

// One handler serves all screens in the process. It is created empty on first use, and empty means
// the default path in select.
ThemePackScreen::SelectHandler& selectHandler()
{
    static ThemePackScreen::SelectHandler handler;
    return handler;
}

// Screen readers meet a card as one choice of a group, checked while its pack is the one in use.
class ThemePackCardAccessible final : public QAccessibleWidget {
public:
    explicit ThemePackCardAccessible(ThemePackCard* card) : QAccessibleWidget(card, QAccessible::RadioButton) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        // The cast relies on themePackCardAccessible, which makes this interface for ThemePackCard
        // objects alone. The state is read from the card on each query, so no copy can go stale.
        s.checked = static_cast<const ThemePackCard*>(widget())->isSelected();
        return s;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        // Goes through pick like a click does, so assistive tools take the same path as the mouse.
        if (name == pressAction())
            static_cast<ThemePackCard*>(widget())->pick();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

// Qt calls this with a class name and treats null as "not mine", then looks elsewhere. The match
// is on the text of the name, so renaming the card class means changing the string as well.
QAccessibleInterface* themePackCardAccessible(const QString& className, QObject* object)
{
    if (className == QLatin1String("ThemePackCard") && object && object->isWidgetType())
        return new ThemePackCardAccessible(static_cast<ThemePackCard*>(object));
    return nullptr;
}

class BackButton final : public QToolButton {
public:
    explicit BackButton(QWidget* parent) : QToolButton(parent)
    {
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
        setToolTip(QStringLiteral("返回"));
        setAccessibleName(QStringLiteral("返回"));
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints first, so the arrow lies over the button's own background. Its
        // colour is read at each paint and follows the theme.
        QToolButton::paintEvent(event);
        QPainter p(this);
        AppIcons::paintArrowBack(p, QRectF(8, 8, 24, 24), currentTheme().scheme.onSurface);
    }
};

} // namespace

ThemePackCard::ThemePackCard(const ThemePack& pack, QWidget* parent)
    : QWidget(parent), m_packId(pack.id), m_name(pack.name), m_tagline(pack.tagline),
      m_preview(new MiniPreview(pack, this))
{
    // Installs the factory once, along with the first card. It comes before the accessible name is
    // set, because an interface Qt has already made for a widget is not replaced by a factory
    // added later.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(themePackCardAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(pack.name);
    setAccessibleDescription(pack.tagline);
    // Clicks anywhere on the card pick it, the preview included.
    m_preview->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&ThemeController::instance(), &ThemeController::changed, this, qOverload<>(&QWidget::update));
}

void ThemePackCard::setSelected(bool selected)
{
    // Refresh calls this on every card, so unchanged cards leave early and cause neither a repaint
    // nor an announcement.
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
    QAccessible::State changed;
    // This marks which flag changed, not its new value. Listeners read the value from state(), so
    // m_selected has to be updated before the event goes out.
    changed.checked = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

void ThemePackCard::pick()
{
    // Only reports the wish; the check mark appears when setSelected is called after the theme has
    // changed.
    emit picked(m_packId);
}

void ThemePackCard::resizeEvent(QResizeEvent*)
{
    // Reserves the text block that paintEvent draws, so both must use the same gaps and fonts.
    // With line heights of 20 and 16 it is 10 + 20 + 3 + 16 = 49, and a card 200 high keeps 200 -
    // 20 - 49 = 131 for the preview.
    const int textHeight =
        10 + std::max(lineHeight(sizedFont(kNameSize, 700)), kCheckSize) + 3 + lineHeight(sizedFont(kTaglineSize, 400));
    m_preview->setGeometry(kCardPad, kCardPad, std::max(0, width() - 2 * kCardPad),
                           std::max(0, height() - 2 * kCardPad - textHeight));
}

void ThemePackCard::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is drawn inside the widget: when selected it is 2 wide, so the frame moves in by
    // 1 and its radius drops from 16 to 15.
    const double ow = m_selected ? 2 : 1;
    const QRectF frame = QRectF(rect()).adjusted(ow / 2, ow / 2, -ow / 2, -ow / 2);
    p.setBrush(s.surface);
    p.setPen(QPen(m_selected ? s.primary : s.outlineVariant, ow));
    p.drawRoundedRect(frame, kCardRadiusThemePackScreen - ow / 2, kCardRadiusThemePackScreen - ow / 2);
    // Hover, press and keyboard focus share one tint, stronger while pressed. The preview is a
    // child widget and is painted over it.
    if (m_hovered || m_pressed || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.onSurface, m_pressed ? 0.1 : 0.04));
        p.drawRoundedRect(QRectF(rect()), kCardRadiusThemePackScreen, kCardRadiusThemePackScreen);
    }

    const QFont nameFont = sizedFont(kNameSize, 700);
    const QFont taglineFont = sizedFont(kTaglineSize, 400);
    const int nameRowHeight = std::max(lineHeight(nameFont), kCheckSize);
    const double left = kCardPad;
    const double right = width() - kCardPad;
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the gap of 10. A
    // preview at 10 with height 131 has bottom 140, and the name starts at 151.
    const double nameTop = m_preview->geometry().bottom() + 1 + 10;
    // A selected card gives up 18 + 4 = 22 for the check mark, and a long name is elided earlier
    // to fit.
    const double nameRoom = right - left - (m_selected ? kCheckSize + 4 : 0);
    p.setFont(nameFont);
    p.setPen(s.onSurface);
    p.drawText(QRectF(left, nameTop, std::max(0.0, nameRoom), nameRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(nameFont).elidedText(m_name, Qt::ElideRight, std::max(0.0, nameRoom)));
    if (m_selected)
        AppIcons::paintCheckCircle(
            p, QRectF(right - kCheckSize, nameTop + (nameRowHeight - kCheckSize) / 2.0, kCheckSize, kCheckSize),
            s.primary);
    const double taglineTop = nameTop + nameRowHeight + 3;
    p.setFont(taglineFont);
    p.setPen(s.onSurfaceVariant);
    p.drawText(QRectF(left, taglineTop, right - left, lineHeight(taglineFont)), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetricsF(taglineFont).elidedText(m_tagline, Qt::ElideRight, std::max(0.0, right - left)));
}

void ThemePackCard::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go to the base class. The left press is kept here, which makes Qt send the
    // matching release to this card even if the pointer has moved away.
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void ThemePackCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    update();
    // Letting go outside the card cancels the pick. The pressed state is cleared beforehand in
    // both cases.
    if (rect().contains(event->position().toPoint()))
        pick();
}

void ThemePackCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pick();
        return;
    }
    // Keys that do not pick are handed on, so that parents can still react to them.
    QWidget::keyPressEvent(event);
}

void ThemePackCard::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void ThemePackCard::leaveEvent(QEvent* event)
{
    m_hovered = false;
    // Dropping the pressed state too means that a release arriving after this no longer picks.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

ThemePackList::ThemePackList(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Announces that the height depends on the width. The scroll area checks this flag before it
    // calls heightForWidth, and without it the content height would not follow the number of
    // columns.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const ThemePack& pack : ThemePack::all())
        m_cards.append(new ThemePackCard(pack, this));
    m_note = new QLabel(QStringLiteral("主题与深浅色互相独立：任意主题都支持浅色、深色与跟随系统。"), this);
    m_note->setWordWrap(true);
    m_note->setFont(sizedFont(12, 400));
}

int ThemePackList::columnsFor(double bodyWidth)
{
    // The limit belongs to the wider layout: 560 gives three columns and 559 gives two.
    return bodyWidth >= 560 ? 3 : 2;
}

int ThemePackList::columns() const
{
    return columnsFor(std::min(width(), kMaxBodyWidth));
}

// Pure calculation that moves no widget, so it can answer for widths the list does not have. For a
// body of 400 the inner width is 368, with two columns of (368 - 12) / 2 = 178, each about 228
// high. A list wider than the maximum body is centred.
ThemePackList::Geometry ThemePackList::geometryFor(int width) const
{
    Geometry g;
    const int body = std::min(width, kMaxBodyWidth);
    const int bodyLeft = (width - body) / 2;
    const int left = bodyLeft + 16;
    const int inner = std::max(0, body - 32);
    const int cols = columnsFor(body);
    const double cardW = std::max(0.0, double(inner - kGridGap * (cols - 1)) / cols);
    const double cardH = cardW / kCardAspect;
    const int top = 8;
    for (qsizetype i = 0; i < m_cards.size(); ++i) {
        const int row = int(i) / cols;
        const int col = int(i) % cols;
        const double x = left + col * (cardW + kGridGap);
        const double y = top + row * (cardH + kGridGap);
        // Rounds the edges and not the sizes, so fractions do not add up across the grid. The - 1
        // is there because this QRect constructor includes its bottom right point: a card from 16
        // to 194 is stored as 16 to 193.
        g.cards.append(QRect(QPoint(int(std::lround(x)), int(std::lround(y))),
                             QPoint(int(std::lround(x + cardW)) - 1, int(std::lround(y + cardH)) - 1)));
    }
    // Rounds up, so a partly filled row counts: five cards in two columns give (5 + 1) / 2 = 3
    // rows.
    const int rows = int((m_cards.size() + cols - 1) / cols);
    const int gridBottom = top + int(std::lround(rows * cardH + (rows - 1) * kGridGap));
    const int noteHeight = m_note->heightForWidth(inner);
    // QLabel can answer -1 when it has no height for a width, which becomes 0 here.
    g.note = QRect(left, gridBottom + 16, inner, std::max(0, noteHeight));
    g.height = g.note.bottom() + 1 + 28;
    return g;
}

int ThemePackList::heightForWidth(int width) const
{
    // Shares geometryFor with resizeEvent, so the height promised to the scroll area is the one
    // the children fill.
    return geometryFor(width).height;
}

QSize ThemePackList::sizeHint() const
{
    return {kMaxBodyWidth, heightForWidth(kMaxBodyWidth)};
}

void ThemePackList::resizeEvent(QResizeEvent*)
{
    const Geometry g = geometryFor(width());
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setGeometry(g.cards[i]);
    m_note->setGeometry(g.note);
}

ThemePackScreen::ThemePackScreen(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(4, 0, 16, 0);
    barRow->setSpacing(4);
    auto* back = new BackButton(bar);
    connect(back, &QToolButton::clicked, this, &ThemePackScreen::backRequested);
    m_title = new QLabel(QStringLiteral("主题风格"), bar);
    barRow->addWidget(back);
    barRow->addWidget(m_title, 1);
    column->addWidget(bar);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget takes ownership.
    m_list = new ThemePackList();
    m_scroll->setWidget(m_list);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Must follow setWidget, which turns background filling on for the widget it receives. With
    // the viewport and list unfilled, the screen's own background shows through.
    m_list->setAutoFillBackground(false);
    column->addWidget(m_scroll, 1);

    for (ThemePackCard* card : m_list->cards())
        connect(card, &ThemePackCard::picked, this, &ThemePackScreen::select);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &ThemePackScreen::refresh);
    // The signal reports later changes only, so the first fonts, colours and selection are set
    // here.
    refresh();
}

void ThemePackScreen::setSelectHandler(SelectHandler handler)
{
    // Replaces the handler for every screen; passing an empty one brings back the default storing.
    selectHandler() = std::move(handler);
}

void ThemePackScreen::select(const QString& packId)
{
    // A handler takes over completely, and nothing is stored here in that case. Either way the
    // cards stay as they are until the controller reports a change.
    if (selectHandler())
        selectHandler()(packId);
    else
        ThemePackChoice::choose(PrefsStore::instance(), packId);
}

QString ThemePackScreen::selectedPackId() const
{
    // Resolves the id through the pack list, so the cards are compared with the id of a real pack
    // and not with the raw value.
    return ThemePack::byId(ThemeController::instance().themePackId()).id;
}

void ThemePackScreen::refresh()
{
    const AppThemeData& theme = currentTheme();
    m_title->setFont(theme.text.headlineSmall.font());
    const QString selected = selectedPackId();
    for (ThemePackCard* card : m_list->cards())
        card->setSelected(card->packId() == selected);
    const QColor note = theme.scheme.onSurfaceVariant;
    // The channels are written out one by one because QColor::name() leaves out the alpha by
    // default.
    m_list->note()->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,%4);")
                                      .arg(note.red())
                                      .arg(note.green())
                                      .arg(note.blue())
                                      .arg(note.alpha()));
}
