#pragma once

#include "models/enums.h"
#include "models/item.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>

class MatrixChip;
class MatrixContainer;
class QWidget;

// The drag of one matrix chip: it carries the item as it was when the drag began, shows a small card by
// the pointer, lights up the tray, cell or chip under the pointer and, when let go, places the item there.
class MatrixDrag final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MatrixDrag)
public:
    // The body the drag happens over; the drop calls `dropped` with what was hit.
    explicit MatrixDrag(QWidget* body);
    ~MatrixDrag() override;

    void setContainers(QList<MatrixContainer*> containers) { m_containers = std::move(containers); }

    void start(MatrixChip* chip, QPoint global);
    void move(QPoint global);
    void drop(QPoint global);
    void cancel();
    bool isActive() const { return m_active; }
    const Item& item() const { return m_item; }
    QWidget* dragCard() const { return m_card; }

signals:
    // A drop on a container (anchor empty) or on a chip of it.
    void dropped(const Item& item, Quadrant quadrant, bool after, const QString& anchorId);

private:
    struct Target {
        MatrixContainer* container = nullptr;
        MatrixChip* chip = nullptr;
    };
    Target hit(QPoint global) const;
    void setTarget(const Target& target, QPoint global);
    void end();

    QWidget* m_body;
    QList<MatrixContainer*> m_containers;
    bool m_active = false;
    Item m_item{QString(), QString(), DateTime(), DateTime()};
    QPointer<MatrixChip> m_source;
    QPointer<QWidget> m_card;
    QPointer<MatrixContainer> m_container;
    QPointer<MatrixChip> m_chip;
};
