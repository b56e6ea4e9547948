#pragma once

// The kit's sheets, dialogs and menus: the modal overlay they open on, and the common forms of them.

#include "modal_overlay.h"

#include <QCoroTask>
#include <functional>
#include <optional>

class QScrollArea;

// The modal bottom sheet of the editors: it rises from the bottom of the window, at most 640 px wide and
// at most `maxHeightFraction` of the window's height, and grows with its content (and footer) up to that.
class AppSheet final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSheet)
public:
    using Builder = std::function<QWidget*(AppSheet& sheet)>;

    static constexpr int kMaxWidth = 640;

    AppSheet(QWidget* context, const Builder& builder, double maxHeightFraction = 0.8);

    QWidget* content() const { return m_content; }
    // Puts `footer` (the form's action row) under the scrolling content, always in view: however tall
    // the form, its action is reached without scrolling.
    void setFooter(QWidget* footer);
    QWidget* footer() const { return m_footer; }

protected:
    QRect panelGeometry() const override;
    QRect panelStartGeometry() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double m_maxHeightFraction;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QWidget* m_footer = nullptr;
};

// Opens the sheet with the builder's content; the content closes it through AppSheet::closeWith(result).
// None when the sheet was dismissed.
QCoro::Task<std::optional<QVariant>> showAppEditorSheet(QWidget* context, const AppSheet::Builder& builder,
                                                        double maxHeightFraction = 0.8);
