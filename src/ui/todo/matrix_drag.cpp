/*
 * Runs one drag at a time: start dims the chip and makes the card, each move finds what lies under
 * the pointer and shifts the highlight there, and drop reports the place through a signal. Hit
 * testing goes by geometry, first the containers and then the chips of the one that was hit. The
 * chips and containers in use are held in QPointers, since they may be deleted while a drag runs.
 * Every way out goes through end().
 */
#include "matrix_drag.h"

#include "kit/controls/shown_text.h"
#include "matrix_chip.h"
#include "matrix_container.h"
#include "theme/theme_controller.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QLabel>

namespace {

constexpr int kCardMaxWidth = 220;

QWidget* makeDragCard(const QString& title, QWidget* body)
{
    const AppThemeData& theme = currentTheme();
    auto* card = new QLabel(body);
    card->setObjectName(QStringLiteral("matrixDragCard"));
    // The card lies under the pointer and would otherwise catch the mouse events meant for the
    // widgets below.
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->setFont(theme.text.bodyMedium.font());
    const QFontMetrics metrics(card->font());
    // QLabel does not elide by itself. The 24 is the two side margins of 12 px, which leaves 196
    // px for the text.
    card->setText(elidedLine(metrics, title, kCardMaxWidth - 24));
    card->setContentsMargins(12, 8, 12, 8);
    card->setStyleSheet(QStringLiteral("QLabel#matrixDragCard { background: %1; color: %2; border-radius: 10px; }")
                            .arg(theme.scheme.primaryContainer.name(), theme.scheme.onPrimaryContainer.name()));
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 66));
    card->setGraphicsEffect(shadow);
    card->adjustSize();
    card->setMaximumWidth(kCardMaxWidth);
    return card;
}

} // namespace

MatrixDrag::MatrixDrag(QWidget* body) : QObject(body), m_body(body) {}

MatrixDrag::~MatrixDrag()
{
    end();
}

// Ending first gives the chip of an unfinished drag its look back. m_active has to be set before
// the closing move(), which returns at once without it.
void MatrixDrag::start(MatrixChip* chip, QPoint global)
{
    end();
    m_active = true;
    m_item = chip->item();
    m_source = chip;
    auto* dim = new QGraphicsOpacityEffect(chip);
    dim->setOpacity(0.35);
    chip->setGraphicsEffect(dim);
    m_card = makeDragCard(m_item.title, m_body);
    m_card->show();
    m_card->raise();
    move(global);
}

namespace {

// The part of the container its ancestors show: where the matrix scrolls, a cell scrolled out of view is not
// under the pointer.
QRect shownPartOfContainer(const QWidget* container)
{
    QRect shown = container->rect();
    // Each ancestor's rectangle is put into the container's coordinates and intersected. A 300 px
    // high cell scrolled up by 100 keeps 100 to 300; one scrolled out entirely keeps an empty
    // rectangle, which contains no point.
    for (const QWidget* p = container->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        shown &= QRect(container->mapFrom(p, QPoint(0, 0)), p->size());
    return shown;
}

} // namespace

MatrixDrag::Target MatrixDrag::hit(QPoint global) const
{
    Target target;
    for (MatrixContainer* container : m_containers) {
        if (!container->isVisible() || !shownPartOfContainer(container).contains(container->mapFromGlobal(global)))
            continue;
        target.container = container;
        for (MatrixChip* chip : container->chips()) {
            // A chip refuses its own item: the drop goes to the container around it.
            if (chip == m_source || !chip->isVisible())
                continue;
            // A chip scrolled out of its strip's viewport is not under the pointer.
            QWidget* viewport = chip->parentWidget() ? chip->parentWidget()->parentWidget() : nullptr;
            // The chip's parent is the strip, and the strip's parent is the scroll area's
            // viewport.
            if (viewport && !viewport->rect().contains(viewport->mapFromGlobal(global)))
                continue;
            if (chip->rect().contains(chip->mapFromGlobal(global))) {
                target.chip = chip;
                break;
            }
        }
        break;
    }
    return target;
}

void MatrixDrag::setTarget(const Target& target, QPoint global)
{
    // m_container is still the old one here, so its flag goes off before the new target is stored
    // and lit.
    if (m_chip && m_chip != target.chip) {
        m_chip->setHover(false);
        if (m_container)
            m_container->setOverChip(false);
    }
    if (m_container && m_container != target.container) {
        m_container->setHoveredItself(false);
        m_container->setOverChip(false);
    }
    m_container = target.container;
    m_chip = target.chip;
    if (m_chip) {
        // Repeated on each move over the same chip, as the pointer may have crossed into its other
        // half.
        m_chip->setHover(true, m_chip->isAfter(global));
        m_container->setOverChip(true);
        m_container->setHoveredItself(false);
    } else if (m_container) {
        m_container->setHoveredItself(true);
    }
}

void MatrixDrag::move(QPoint global)
{
    if (!m_active)
        return;
    if (m_card)
        m_card->move(m_body->mapFromGlobal(global) - QPoint(24, 18));
    setTarget(hit(global), global);
}

void MatrixDrag::drop(QPoint global)
{
    if (!m_active)
        return;
    // Tested afresh at the release point, which may differ from that of the last move. Outside the
    // containers nothing is emitted.
    const Target target = hit(global);
    const Item item = m_item;
    std::optional<std::pair<Quadrant, std::pair<bool, QString>>> placement;
    if (target.chip) {
        const bool after = target.chip->isAfter(global);
        target.chip->setHover(false);
        target.container->setOverChip(false);
        placement = {target.container->quadrant(), {after, target.chip->item().id}};
    } else if (target.container) {
        target.container->setOverChip(false);
        placement = {target.container->quadrant(), {false, QString()}};
    }
    // Ends before emitting, so receivers find no active drag and may rebuild the chips; the item
    // and anchor id are copies.
    end();
    if (placement)
        emit dropped(item, placement->first, placement->second.first, placement->second.second);
}

void MatrixDrag::cancel()
{
    end();
}

void MatrixDrag::end()
{
    // May run repeatedly, as each pointer is checked and then cleared. Setting a null effect
    // deletes the dimming one.
    if (m_source)
        m_source->setGraphicsEffect(nullptr);
    if (m_chip)
        m_chip->setHover(false);
    if (m_container) {
        m_container->setOverChip(false);
        m_container->setHoveredItself(false);
    }
    if (m_card)
        m_card->deleteLater();
    m_card = nullptr;
    m_source = nullptr;
    m_chip = nullptr;
    m_container = nullptr;
    m_active = false;
}
