#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// One row of the account page: a leading element, a title over a subtitle, and an optional small
// button at the end.
class AccountInfoRow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountInfoRow)
public:
    AccountInfoRow(QWidget* leading, const QString& title, QWidget* parent = nullptr);

    QString title() const;
    QString subtitle() const;
    void setSubtitle(const QString& subtitle);
    // An empty label hides the button.
    void setAction(const QString& label);
    QPushButton* actionButton() const { return m_action; }
    QWidget* leading() const { return m_leading; }

signals:
    void actionClicked();

private:
    void restyle();

    QWidget* m_leading;
    QLabel* m_title;
    QLabel* m_subtitle;
    QPushButton* m_action;
};

// A 24 px icon of the account set in the list-tile icon colour, as a row's leading element.
QWidget* accountRowIcon(int accountIcon, QWidget* parent = nullptr);
