#pragma once

#include "kit/icons/shared_icons.h"

#include <QAbstractButton>

class QLabel;

// One path of the create chooser and of the empty check-in tab: the icon in the primary colour, a strong
// title over a small muted subtitle, and a chevron, on a soft rounded surface. A tap anywhere clicks it.
class CheckinCreateChoiceTile final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinCreateChoiceTile)
public:
    CheckinCreateChoiceTile(SharedIcon icon, const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    SharedIcon icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    SharedIcon m_icon;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
};
