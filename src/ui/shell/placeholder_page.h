#pragma once

#include "theme/skin_tokens.h"

#include <QWidget>

class QLabel;
class BackButton;

// A plain page with only its title on the skin background: what a screen shows until its own area
// builds its content. As a pushed page it has a back arrow.
class PlaceholderPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PlaceholderPage)
public:
    explicit PlaceholderPage(const QString& title, PageFlavor flavor = PageFlavor::today, QWidget* parent = nullptr);

    QString title() const;
    void setShowsBack(bool shows);
    bool showsBack() const;

signals:
    void backRequested();

private:
    void restyle();

    QLabel* m_title = nullptr;
    BackButton* m_back = nullptr;
};
