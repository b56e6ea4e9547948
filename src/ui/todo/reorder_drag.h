#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QWidget;

// The drag of one entry within a column of entries (cards of a list, or the children of one item): the
// entry dims, a bar shows where it would land, and letting go reports the entry's former position and the
// position it finally takes. Nothing moves by itself: the owner changes its data, and the list follows.
// The column may be rebuilt under a drag that goes on: the positions reported are the entry's and the
// drop place's in the column as it is when the drag ends.
class ReorderDrag final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReorderDrag)
public:
    using Entries = std::function<QList<QWidget*>()>;
    using Finished = std::function<void(int from, int to)>;

    explicit ReorderDrag(QObject* parent = nullptr);
    ~ReorderDrag() override;

    // `entries` are the column's widgets in order, all children of `container`; `dragged` is one of them.
    void start(QWidget* container, Entries entries, QWidget* dragged, Finished finished, QPoint global);
    void move(QPoint global);
    void finish(QPoint global);
    void cancel();
    bool isActive() const { return !m_dragged.isNull(); }
    // The entry's position in the column when the drag started.
    int from() const { return m_from; }
    QWidget* dragged() const { return m_dragged; }
    // The position the entry would take for the pointer: how many of the other entries have their middle
    // above it.
    int targetFor(QPoint global) const;
    QWidget* bar() const { return m_bar; }

private:
    void placeBar(int target);
    void end();

    QPointer<QWidget> m_container;
    QPointer<QWidget> m_dragged;
    Entries m_entries;
    Finished m_finished;
    int m_from = -1;
    QPointer<QWidget> m_bar;
};
