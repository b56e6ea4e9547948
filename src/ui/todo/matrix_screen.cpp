/*
 * Stacks a title bar, a padded quick-add row and the matrix body in one column on a skin
 * background. The constructor does all the work; the body alone has a stretch factor, so it takes
 * the height left over.
 */
#include "matrix_screen.h"

#include "items/quick_add_bar.h"
#include "kit/paint/skin_background.h"
#include "matrix_body.h"
#include "shell/tab_title_bar.h"

#include <QVBoxLayout>

MatrixScreen::MatrixScreen(AppState* state, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("matrixScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::capture, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new TabTitleBar(QStringLiteral("四象限决策"), content);
    column->addWidget(m_bar);
    setAccessibleName(QStringLiteral("四象限决策"));
    // Returning here leaves m_quickAdd and m_body null, so callers of quickAddBar() and body()
    // have to check them.
    if (!state) {
        column->addStretch(1);
        return;
    }
    auto* barHost = new QWidget(content);
    auto* barRow = new QVBoxLayout(barHost);
    barRow->setContentsMargins(16, 4, 16, 0);
    m_quickAdd = new QuickAddBar(*state, barHost);
    barRow->addWidget(m_quickAdd);
    column->addWidget(barHost);
    m_body = new MatrixBody(*state, content);
    column->addWidget(m_body, 1);
}
