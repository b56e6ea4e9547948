#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <optional>

class QWidget;

struct ListOption {
    QString label;
    int value = 0;
};

// A dialog of one-tap rows, the `checked` one marked; the chosen row's value, none when dismissed. With no
// options only dismissing is possible.
QCoro::Task<std::optional<int>> showOptionListDialog(QWidget* context, QString title, QList<ListOption> options,
                                                     std::optional<int> checked = std::nullopt);
