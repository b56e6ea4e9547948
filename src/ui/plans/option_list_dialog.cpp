/*
 * Shows labelled integers as tappable rows in a dialog and returns the tapped value, or none when
 * the dialog ends without one.
 */
#include "option_list_dialog.h"

#include "kit/icons/life_icons.h"
#include "kit/sheets/form_dialog.h"
#include "kit/sheets/overlay_result.h"
#include "kit/sheets/sheet_list_row.h"
#include "theme/theme_controller.h"

#include <QLabel>
#include <QVBoxLayout>

QCoro::Task<std::optional<int>> showOptionListDialog(QWidget* context, QString title, QList<ListOption> options,
                                                     std::optional<int> checked)
{
    auto* dialog = new FormDialog(context, title);
    dialog->setObjectName(QStringLiteral("optionListDialog"));
    dialog->content()->setSpacing(0);
    for (const ListOption& option : options) {
        QLabel* mark = nullptr;
        // An empty `checked` equals no option's value, so no row is marked then.
        if (checked == option.value) {
            mark = new QLabel;
            mark->setPixmap(LifeIcons::icon(LifeIcon::check, currentTheme().scheme.primary).pixmap(20, 20));
        }
        auto* row = new SheetListRow(nullptr, option.label, QString(), mark, dialog->panel());
        // The value is copied because the loop's reference is gone when a click arrives.
        QObject::connect(row, &SheetListRow::clicked, dialog, [dialog, value = option.value] { dialog->closeWith(value); });
        dialog->content()->addWidget(row);
    }
    dialog->open();
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    // Dismissal must stay distinct from a chosen value of 0, which is a valid result.
    if (!result)
        co_return std::nullopt;
    co_return result->toInt();
}
