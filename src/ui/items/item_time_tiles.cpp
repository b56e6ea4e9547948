/*
 * Draws two tappable widgets for a time value, a filled two-line tile and a slim single-line row,
 * built to the same plan. Each paints its icon by hand in space its layout leaves free, and keeps
 * the label, the value and a clear button as child widgets. Input only leaves as signals: neither
 * widget changes its own value when it is cleared, so the owner has to answer with setValue() and
 * setClearable().
 */
#include "item_time_tiles.h"

#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Ends with an explicit hide(), without which showing the tile would show its button too;
// setClearable(true) brings it out.
QToolButton* makeClearButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setToolTip(QStringLiteral("清除"));
    button->setAccessibleName(QStringLiteral("清除"));
    button->setIcon(ItemIcons::icon(ItemIcon::close, currentTheme().scheme.onSurfaceVariant));
    button->setIconSize(QSize(16, 16));
    button->setFixedSize(24, 24);
    button->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; }"));
    button->setCursor(Qt::PointingHandCursor);
    // The icon is built in one fixed colour, so a theme change needs a new one. With the button as
    // context, the connection ends when the button is destroyed.
    QObject::connect(&ThemeController::instance(), &ThemeController::changed, button, [button] {
        button->setIcon(ItemIcons::icon(ItemIcon::close, currentTheme().scheme.onSurfaceVariant));
    });
    button->hide();
    return button;
}

bool isActivationKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
}

} // namespace

PickerTile::PickerTile(ItemIcon icon, const QString& label, QWidget* parent) : QFrame(parent), m_icon(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 8, 10);
    column->setSpacing(4);
    auto* top = new QHBoxLayout();
    top->setSpacing(6);
    // The left margin of 12 plus these 18 keep x 12 to 30 free, and the 16 px icon takes 12 to 28.
    top->addSpacing(18); // the icon is painted here
    m_label = new QLabel(label, this);
    m_label->setProperty("textRole", QStringLiteral("secondary"));
    m_label->setFont(currentTheme().text.labelMedium.font());
    top->addWidget(m_label, 1);
    m_clear = makeClearButton(this);
    top->addWidget(m_clear);
    column->addLayout(top);
    m_value = new QLabel(this);
    QFont strong = currentTheme().text.bodyMedium.font();
    strong.setWeight(QFont::DemiBold);
    m_value->setFont(strong);
    column->addWidget(m_value);
    setMinimumHeight(64);
    connect(m_clear, &QToolButton::clicked, this, &PickerTile::cleared);
}

QString PickerTile::label() const
{
    return m_label->text();
}

QString PickerTile::value() const
{
    return m_value->text();
}

void PickerTile::setValue(const QString& value)
{
    m_value->setText(value);
}

void PickerTile::setClearable(bool clearable)
{
    m_clear->setVisible(clearable);
}

// Asks isHidden() and not isVisible(), which is also false as long as the surrounding window is
// not shown.
bool PickerTile::isClearable() const
{
    return !m_clear->isHidden();
}

void PickerTile::paintEvent(QPaintEvent*)
{
    const AppThemeData& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // QWidget repaints on focus changes by default, so the stronger fill needs no focus handlers.
    p.setBrush(withAlpha(t.scheme.surfaceContainerHighest, hasFocus() ? 0.9 : 0.6));
    const double radius = AppShapes::of(t).sm;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
    const QRect labelBox = m_label->geometry();
    // QRect::center() yields whole pixels, rounded down, hence the added half. A label at y 10
    // with height 17 reports 18 while its middle is 18.5; the icon then runs from 10.5 to 26.5.
    ItemIcons::paint(p, m_icon, QRectF(12, labelBox.center().y() - 8 + 0.5, 16, 16), t.scheme.onSurfaceVariant);
}

// A press dragged off the tile before the release is no tap. Clicks on the clear button stay with
// that button, which accepts its own mouse events.
void PickerTile::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        emit tapped();
}

// Other keys go to the base class, which ignores them so that a parent can still react, for
// example to Escape.
void PickerTile::keyPressEvent(QKeyEvent* event)
{
    if (isActivationKey(event))
        emit tapped();
    else
        QFrame::keyPressEvent(event);
}

TimeRowTile::TimeRowTile(ItemIcon icon, const QString& label, QWidget* parent) : QFrame(parent), m_icon(icon)
{
    // Makes Qt repaint the row when the pointer enters or leaves; the underMouse() test in
    // paintEvent() relies on it.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(label);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(36, 6, 4, 6);
    row->setSpacing(8);
    m_label = new QLabel(label, this);
    row->addWidget(m_label);
    row->addStretch(1);
    m_value = new QLabel(this);
    row->addWidget(m_value);
    m_clear = makeClearButton(this);
    row->addWidget(m_clear);
    setMinimumHeight(40);
    connect(m_clear, &QToolButton::clicked, this, &TimeRowTile::cleared);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &TimeRowTile::restyle);
    restyle();
}

QString TimeRowTile::label() const
{
    return m_label->text();
}

QString TimeRowTile::value() const
{
    return m_value->text();
}

// The tone has to be stored before restyle(), which picks the colour from m_tone.
void TimeRowTile::setValue(const QString& value, Tone tone)
{
    m_value->setText(value);
    m_tone = tone;
    restyle();
}

void TimeRowTile::setClearable(bool clearable)
{
    m_clear->setVisible(clearable);
}

bool TimeRowTile::isClearable() const
{
    return !m_clear->isHidden();
}

// The colour enters the style sheet as fixed text, so this must run again after each change of
// tone or theme. HexArgb writes #AARRGGBB, which keeps the alpha of a translucent colour.
void TimeRowTile::restyle()
{
    const ColorScheme& s = currentTheme().scheme;
    const QColor color = m_tone == Tone::error ? s.error : m_tone == Tone::muted ? s.outline : s.onSurface;
    m_value->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
}

void TimeRowTile::paintEvent(QPaintEvent*)
{
    const AppThemeData& t = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(t.scheme.onSurface, 0.05));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // Centres the 18 px icon: at a height of 40 it runs from 20 - 9 = 11 to 29.
    ItemIcons::paint(p, m_icon, QRectF(10, height() / 2.0 - 9, 18, 18), t.scheme.onSurfaceVariant);
}

void TimeRowTile::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        emit tapped();
}

void TimeRowTile::keyPressEvent(QKeyEvent* event)
{
    if (isActivationKey(event))
        emit tapped();
    else
        QFrame::keyPressEvent(event);
}
