#pragma once

#include <QObject>
#include <functional>

class QWidget;

// Holds a widget's rebuilds off while it is hidden (a tab behind another, a view a wide window never shows):
// an edit elsewhere need not rebuild it for nobody. The rebuild owed runs when the widget shows again.
class RebuildWhenShown final : public QObject {
    Q_DISABLE_COPY_MOVE(RebuildWhenShown)
public:
    RebuildWhenShown(QWidget* widget, std::function<void()> rebuild);

    // Whether to rebuild now; while the widget is hidden it notes the rebuild as owed and says no.
    bool now();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget; // the parent
    std::function<void()> m_rebuild;
    bool m_owed = false;
};
