/*
 * Asks the user about today's check-in, either to confirm undoing it or to edit its note. Both
 * questions are coroutines that suspend until their dialog has an answer and then only hand it
 * back, so changing the goal is up to the caller. They take the goal by value, which keeps it
 * valid in the coroutine while the dialog is open.
 */
#include "checkin_dialogs.h"

#include "kit/sheets/confirm_dialog.h"
#include "kit/sheets/overlay_result.h"
#include "models/checkin.h"
#include "text_limits.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Once the goal's time window has passed, the message warns that today can then only be checked in
// again as a late entry. In the other states it warns that the check-in cannot be made up after
// the day ends. A missing window text leaves the brackets empty.
QString uncheckTodayMessage(const CheckinGoal& goal)
{
    const QString question = QStringLiteral("撤销今天对「") + goal.title + QStringLiteral("」的打卡？");
    if (goal.windowState() == CheckinWindowState::passed) {
        return question + QStringLiteral("\n注意：现在已过打卡时段（") + goal.windowText().value_or(QString()) +
               QStringLiteral("），撤销后今天只能以「补打」重新打卡。");
    }
    return question + QStringLiteral("跨天后将无法再补。");
}

QCoro::Task<bool> confirmUncheckToday(QWidget* context, CheckinGoal goal)
{
    const QString message = uncheckTodayMessage(goal);
    co_return co_await showDangerConfirmDialog(context, message, QStringLiteral("撤销打卡"), QStringLiteral("撤销"));
}

TodayNoteDialog::TodayNoteDialog(QWidget* context, const QString& note) : ModalOverlay(context, 0.54)
{
    paintPanelAsDialog();
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("今日打卡备注"), panel());
    title->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(title);
    column->addSpacing(4);
    m_field = new QLineEdit(panel());
    m_field->setObjectName(QStringLiteral("todayNoteField"));
    limitCodePoints(m_field, kMaxLength);
    m_field->setPlaceholderText(QStringLiteral("一句话记录此刻（伙伴可见）"));
    m_field->setAccessibleName(QStringLiteral("今日打卡备注"));
    m_field->setText(note);
    m_field->setCursorPosition(int(m_field->text().size()));
    column->addWidget(m_field);
    m_counter = new QLabel(panel());
    m_counter->setProperty("textRole", QStringLiteral("secondary"));
    m_counter->setAlignment(Qt::AlignRight);
    column->addWidget(m_counter);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("取消"), panel());
    m_cancel->setProperty("variant", QStringLiteral("text"));
    m_save = new QPushButton(QStringLiteral("保存"), panel());
    m_save->setProperty("size", QStringLiteral("compact"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    // Counts in code points, the same unit as the limit, so an emoji stored as two UTF-16 units
    // counts once.
    const auto count = [this] {
        m_counter->setText(QString::number(codePointCount(m_field->text())) + QStringLiteral("/") +
                           QString::number(kMaxLength));
    };
    // The initial text was set before the signal is connected, so the first count has to be made
    // by hand.
    count();
    connect(m_field, &QLineEdit::textChanged, this, count);
    connect(m_cancel, &QPushButton::clicked, this, &ModalOverlay::dismiss);
    // Trimming turns a note of nothing but spaces into an empty string.
    connect(m_save, &QPushButton::clicked, this, [this] { closeWith(m_field->text().trimmed()); });
    // Must come last: showing needs the field for its focus and the finished layout for the
    // panel's height.
    showOverlay();
}

void TodayNoteDialog::showEvent(QShowEvent* event)
{
    ModalOverlay::showEvent(event);
    m_field->setFocus();
    // Asks for the focus again on the next turn of the event loop, in case something later in this
    // one takes it. The field is the timer's context, so the call is dropped if the field is gone
    // by then.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(); });
}

QRect TodayNoteDialog::panelGeometry() const
{
    // Leaves 64 pixels of the overlay free, within 240 to 420: an overlay of 360 gives 296, one of
    // 280 gives 240 and one of 800 gives 420.
    const int width = std::min(420, std::max(240, this->width() - 64));
    const int height = panel()->layout()->sizeHint().height();
    return centeredPanel(width, height);
}

// A goal without a note opens with an empty field. An empty string in the result is still a value,
// distinct from nullopt, which stands for an overlay that closed without one.
QCoro::Task<std::optional<QString>> promptTodayNote(QWidget* context, CheckinGoal goal)
{
    auto* dialog = new TodayNoteDialog(context, goal.todayNote.value_or(QString()));
    const std::optional<QVariant> result = co_await overlayResult(dialog);
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}
