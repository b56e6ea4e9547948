#include "plan_diff_dialog.h"

#include "kit/controls/app_tag.h"
#include "kit/icons/item_icons.h"
#include "kit/sheets/form_dialog.h"
#include "kit/sheets/overlay_result.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

QCoro::Task<bool> showPlanDiffDialog(QWidget* context, QString summary, QStringList lines)
{
    auto* dialog = new FormDialog(context, QStringLiteral("这样调，行吗"));
    dialog->setObjectName(QStringLiteral("planDiffDialog"));
    auto* scroll = new QScrollArea(dialog->panel());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(360);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* tag = new AppTag(QStringLiteral("AI 生成，仅供参考"), body);
    tag->setIcon(ItemIcons::icon(ItemIcon::sparkle));
    column->addWidget(tag, 0, Qt::AlignLeft);
    if (!summary.isEmpty()) {
        auto* text = new QLabel(summary, body);
        text->setObjectName(QStringLiteral("planDiffSummary"));
        text->setWordWrap(true);
        column->addWidget(text);
    }
    for (const QString& line : std::as_const(lines)) {
        auto* text = new QLabel(QStringLiteral("· ") + line, body);
        text->setObjectName(QStringLiteral("planDiffLine"));
        text->setWordWrap(true);
        column->addWidget(text);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    // The dialog's column is 392 px wide: as tall as the lines need there, up to 360 px, then it scrolls.
    const int needed = column->hasHeightForWidth() ? column->totalHeightForWidth(392) : body->sizeHint().height();
    scroll->setMinimumHeight(std::min(360, needed));
    dialog->content()->addWidget(scroll);
    QPushButton* decline = dialog->addButton(QStringLiteral("不改了"), QStringLiteral("text"));
    QPushButton* adopt = dialog->addButton(QStringLiteral("采纳"), QStringLiteral("filled"));
    QObject::connect(decline, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(false); });
    QObject::connect(adopt, &QPushButton::clicked, dialog, [dialog] { dialog->closeWith(true); });
    dialog->open();
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    co_return result && result->toBool();
}
