#include "matrix_body.h"

#include "kit/pages/rebuild_when_shown.h"
#include "matrix_container.h"
#include "matrix_drag.h"
#include "matrix_drop.h"
#include "state/app_state.h"
#include "state/matrix_model.h"
#include "theme/theme_controller.h"
#include "utils/logical_day.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

MatrixBody::MatrixBody(AppState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("matrixBody"));
    m_whenShown = new RebuildWhenShown(this, [this] { rebuild(); });
    m_drag = new MatrixDrag(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    m_tray = new MatrixContainer(state, Quadrant::unsorted, m_drag, content);
    column->addWidget(m_tray);
    auto* grid = new QGridLayout;
    grid->setSpacing(12);
    for (size_t i = 0; i < MatrixModel::kCells.size(); ++i) {
        auto* cell = new MatrixContainer(state, MatrixModel::kCells[i], m_drag, content);
        cell->setMinimumHeight(kLeastCellHeight);
        grid->addWidget(cell, int(i / 2), int(i % 2));
        m_cells.append(cell);
    }
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid, 1);
    m_scroll->setWidget(content);
    // setWidget turns the background on; the page's skin shows through.
    content->setAutoFillBackground(false);
    QList<MatrixContainer*> containers{m_tray};
    containers.append(m_cells);
    m_drag->setContainers(containers);

    QPointer<MatrixBody> self(this);
    connect(m_drag, &MatrixDrag::dropped, this,
            [self](const Item& item, Quadrant quadrant, bool after, const QString& anchorId) {
                if (!self || !self->m_state)
                    return;
                const std::optional<QString> anchor = anchorId.isEmpty() ? std::nullopt : std::optional(anchorId);
                (void)matrixDropItem(self, *self->m_state, item, quadrant, after, anchor);
            });
    connect(&state, &AppState::changed, this, &MatrixBody::onStateChanged);
    // Chips take a new theme only when made again.
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this] {
        m_builtFrom.reset();
        rebuild();
    });
    rebuild();
}

MatrixContainer* MatrixBody::cell(Quadrant quadrant) const
{
    if (quadrant == Quadrant::unsorted)
        return m_tray;
    for (MatrixContainer* cell : m_cells) {
        if (cell->quadrant() == quadrant)
            return cell;
    }
    return nullptr;
}

void MatrixBody::onStateChanged()
{
    if (m_state && m_builtFrom == std::pair(m_state->itemsRevision(), LogicalDay::today()))
        return;
    rebuild();
}

void MatrixBody::showEvent(QShowEvent* event)
{
    if (m_released && !takeViewsBack())
        rebuild();
    QWidget::showEvent(event);
}

bool MatrixBody::takeViewsBack()
{
    if (!m_state || m_builtFrom != std::pair(m_state->itemsRevision(), LogicalDay::today()))
        return false;
    const QList<Item>& list = m_state->itemSource();
    bool taken = m_tray->takeItemsBack(list);
    for (MatrixContainer* cell : std::as_const(m_cells))
        taken = cell->takeItemsBack(list) && taken;
    m_released = !taken;
    return taken;
}

void MatrixBody::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // The containers' views share the central state's item list: held while nobody sees them, they would
    // make its next change copy every item. The chips stay; the views are taken back on the next showing,
    // or built again if the items or the day changed meanwhile.
    m_drag->cancel();
    m_tray->releaseItems();
    for (MatrixContainer* cell : std::as_const(m_cells))
        cell->releaseItems();
    m_released = true;
}

void MatrixBody::rebuild()
{
    if (!m_state)
        return;
    // The to-do tab keeps a matrix that wide windows never show, and a tab left keeps its own: 200 chips
    // made again on every change for nobody.
    if (!m_whenShown->now())
        return;
    m_released = false;
    // A drop that is still landing keeps its hover marks off the old chips.
    m_drag->cancel();
    m_builtFrom = std::pair(m_state->itemsRevision(), LogicalDay::today());
    MatrixModel model = MatrixModel::build(*m_state);
    m_tray->setItems(std::move(model.tray));
    for (size_t i = 0; i < MatrixModel::kCells.size(); ++i)
        m_cells[int(i)]->setItems(std::move(model.cells[i]));
}
