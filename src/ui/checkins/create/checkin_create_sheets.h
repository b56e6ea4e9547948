#pragma once

#include <QWidget>

class CheckinCreateChoiceTile;
class QAbstractButton;

// The content of the sheet "新建什么？": a personal goal or a circle. Emits chosen("personal"|"circle").
class CheckinCreateChooser final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinCreateChooser)
public:
    explicit CheckinCreateChooser(QWidget* parent = nullptr);

    CheckinCreateChoiceTile* personalTile() const { return m_personal; }
    CheckinCreateChoiceTile* circleTile() const { return m_circle; }

signals:
    void chosen(const QString& choice);

private:
    CheckinCreateChoiceTile* m_personal = nullptr;
    CheckinCreateChoiceTile* m_circle = nullptr;
};

// The content of the sheet "发起结伴打卡": one row per built-in circle template, then "自定义". Emits
// chosen with the template's id, or "custom". Rows are named "template:<id>" and "template:custom".
class CheckinTemplateChooser final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CheckinTemplateChooser)
public:
    explicit CheckinTemplateChooser(QWidget* parent = nullptr);

    QList<QAbstractButton*> rows() const { return m_rows; }

signals:
    void chosen(const QString& choice);

private:
    QList<QAbstractButton*> m_rows;
};
