/*
 * Runs one drag at a time over a column of widgets it does not own. start() dims the entry and
 * creates the bar, move() places the bar, and finish() or cancel() clears everything through
 * end(). The entries callback is asked again at each step instead of keeping a list, so positions
 * follow a column that is rebuilt meanwhile. Guarded pointers turn null when a widget is
 * destroyed, which also makes isActive() false.
 */
#include "reorder_drag.h"

#include "theme/theme_controller.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace {

constexpr int kBarHeight = 3;

} // namespace

ReorderDrag::ReorderDrag(QObject* parent) : QObject(parent) {}

ReorderDrag::~ReorderDrag()
{
    end();
}

void ReorderDrag::start(QWidget* container, Entries entries, QWidget* dragged, Finished finished, QPoint global)
{
    end();
    // Asks the parameter, since the member is filled only once the drag is known to be valid.
    const QList<QWidget*> all = entries();
    m_from = int(all.indexOf(dragged));
    if (!container || m_from < 0)
        return;
    m_container = container;
    m_dragged = dragged;
    m_entries = std::move(entries);
    m_finished = std::move(finished);
    auto* dim = new QGraphicsOpacityEffect(dragged);
    dim->setOpacity(0.5);
    dragged->setGraphicsEffect(dim);
    auto* bar = new QWidget(container);
    bar->setObjectName(QStringLiteral("reorderBar"));
    // The bar is raised above the entries, so it has to let the pointer's events pass through.
    bar->setAttribute(Qt::WA_TransparentForMouseEvents);
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, currentTheme().scheme.primary);
    bar->setPalette(palette);
    m_bar = bar;
    move(global);
}

// Skipping the dragged entry makes the result an index in the column without it. With middles at
// 20, 60 and 100, the first one dragged and y at 70, only 60 counts and the target is 1.
int ReorderDrag::targetFor(QPoint global) const
{
    if (!m_container)
        return -1;
    const int y = m_container->mapFromGlobal(global).y();
    int target = 0;
    for (QWidget* entry : m_entries()) {
        if (entry == m_dragged || entry->isHidden())
            continue;
        if (entry->geometry().center().y() < y)
            ++target;
    }
    return target;
}

void ReorderDrag::move(QPoint global)
{
    if (!isActive())
        return;
    placeBar(targetFor(global));
}

void ReorderDrag::placeBar(int target)
{
    if (!m_bar || !m_container)
        return;
    QList<QWidget*> others;
    for (QWidget* entry : m_entries()) {
        if (entry != m_dragged && !entry->isHidden())
            others.append(entry);
    }
    int y = 0;
    int left = 0;
    int width = m_container->width();
    if (!others.isEmpty()) {
        // A target equal to the count has no entry to stand before, so the bar goes below the last
        // one. A first entry at top 0 would give -5, which is clamped to 0 below.
        const QRect anchor = target < others.size() ? others.at(target)->geometry() : others.last()->geometry();
        y = target < others.size() ? anchor.top() - 5 : anchor.bottom() + 3;
        left = anchor.left();
        width = anchor.width();
    }
    m_bar->setGeometry(left, std::max(0, y), width, kBarHeight);
    m_bar->show();
    m_bar->raise();
}

void ReorderDrag::finish(QPoint global)
{
    if (!isActive())
        return;
    // The column as it is now: a rebuild during the drag may have moved the entry.
    const int from = int(m_entries().indexOf(m_dragged));
    const int to = targetFor(global);
    if (from < 0) {
        end();
        return;
    }
    // The callback is taken out first because end() clears it. Calling it last means the owner may
    // rebuild the column or start another drag from inside it.
    Finished finished = std::move(m_finished);
    end();
    if (finished)
        finished(from, to);
}

void ReorderDrag::cancel()
{
    end();
}

void ReorderDrag::end()
{
    // Setting a null effect also deletes the dimming effect.
    if (m_dragged)
        m_dragged->setGraphicsEffect(nullptr);
    if (m_bar)
        m_bar->deleteLater();
    m_bar = nullptr;
    m_dragged = nullptr;
    m_container = nullptr;
    m_entries = {};
    m_finished = {};
    m_from = -1;
}
