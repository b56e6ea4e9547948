#pragma once

#include <QColor>
#include <QIcon>
#include <QWidget>

// A small pill label: tinted (fill at 14 % of the tint, text in the tint), neutral, or outlined.
class AppTag : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppTag)
public:
    explicit AppTag(const QString& label, QWidget* parent = nullptr);

    QString label() const { return m_label; }
    void setLabel(const QString& label);
    QColor tint() const { return m_color; }
    void setColor(const QColor& color); // invalid: neutral
    void setIcon(const QIcon& icon);
    void setTrailingIcon(const QIcon& icon);
    void setOutlined(bool outlined);

    QColor textColor() const;
    QColor fillColor() const;   // invalid: no fill
    QColor borderColor() const; // invalid: no border
    double borderWidth() const;
    double cornerRadius() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;
    double iconSize() const;
    void refresh();

    QString m_label;
    QColor m_color;
    QIcon m_icon;
    QIcon m_trailingIcon;
    bool m_outlined = false;
};
