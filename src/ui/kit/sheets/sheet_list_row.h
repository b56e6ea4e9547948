#pragma once

#include <QAbstractButton>

class QHBoxLayout;
class QLabel;

// One tappable row of a choice sheet: an optional leading widget, the title, an optional subtitle and an
// optional trailing widget (a check mark), with the hover wash of list tiles.
class SheetListRow final : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SheetListRow)
public:
    SheetListRow(QWidget* leading, const QString& title, const QString& subtitle = {}, QWidget* trailing = nullptr,
                 QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    QWidget* leading() const { return m_leading; }
    QWidget* trailing() const { return m_trailing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QHBoxLayout* m_row;
    QWidget* m_leading;
    QWidget* m_trailing;
    QLabel* m_title;
    QLabel* m_subtitle = nullptr;
};
