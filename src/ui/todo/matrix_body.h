#pragma once

#include "models/enums.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <utility>

class AppState;
class MatrixContainer;
class MatrixDrag;
class QScrollArea;
class RebuildWhenShown;

// The quadrant matrix: the tray of unsorted items across the top and the four cells below it, two by
// two. It reads the central state on every change while shown (hidden, on its next showing) and moves
// items only through it. A window too low for the cells' least height scrolls the matrix as a whole.
class MatrixBody final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MatrixBody)
public:
    // A cell shows its title, hint and two chips (or its empty state) whole.
    static constexpr int kLeastCellHeight = 188;

    explicit MatrixBody(AppState& state, QWidget* parent = nullptr);

    MatrixContainer* tray() const { return m_tray; }
    MatrixContainer* cell(Quadrant quadrant) const;
    MatrixDrag* drag() const { return m_drag; }
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    // Shown again with the items and the day the chips were built for: takes the views back instead.
    bool takeViewsBack();
    // On a change of the central state: the matrix shows items alone, so a change elsewhere leaves it.
    void onStateChanged();

    QPointer<AppState> m_state;
    MatrixDrag* m_drag = nullptr;
    QScrollArea* m_scroll = nullptr;
    MatrixContainer* m_tray = nullptr;
    QList<MatrixContainer*> m_cells;
    RebuildWhenShown* m_whenShown = nullptr;
    // The item list's revision and the day the chips were made for.
    std::optional<std::pair<quint64, QDate>> m_builtFrom;
    bool m_released = false; // the containers let go of their items when hidden
};
