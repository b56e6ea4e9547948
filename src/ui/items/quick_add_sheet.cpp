/*
 * Shows a quick-add form for a fixed day and keeps it open for further entries. submit() passes
 * that day to quickAddItem() along with the text, then describes the stored item in a line below
 * the field and empties the field for the next one. showQuickAddSheet() wraps the form in an
 * editor sheet and finishes with it.
 */
#include "quick_add_sheet.h"

#include "items/item_times.h"
#include "kit/controls/length_limit.h"
#include "kit/icons/item_icons.h"
#include "kit/sheets/app_sheet.h"
#include "models/record_limits.h"
#include "quick_add_bar.h"
#include "state/app_state.h"
#include "state/quick_add.h"
#include "theme/theme_controller.h"
#include "utils/logical_day.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The small success mark before the last-added line.
class AddedMark final : public QWidget {
public:
    explicit AddedMark(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        ItemIcons::paint(p, ItemIcon::checkCircle, QRectF(rect()), AppSemanticColors::of(currentTheme()).success);
    }
};

} // namespace

QuickAddSheet::QuickAddSheet(AppState& state, QDate day, const QString& title, QWidget* parent)
    : QWidget(parent), m_state(&state), m_day(day)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 20, 16, 16);
    column->setSpacing(10);
    auto* heading = new QLabel(title, this);
    heading->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(heading);
    auto* explanation =
        new QLabel(QStringLiteral("没写时间就排在这天上午 9 点；写了「前」「截止」的记作截止，也排在这天。"), this);
    explanation->setProperty("textRole", QStringLiteral("secondary"));
    explanation->setWordWrap(true);
    QFont small = currentTheme().text.bodySmall.font();
    explanation->setFont(small);
    column->addWidget(explanation);

    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("如「下午3点开会」，自动识别时间…"));
    m_field->setAccessibleName(QStringLiteral("快速添加"));
    addLeadingIcon(m_field, ItemIcon::add, QStringLiteral("输入新事项"));
    row->addWidget(m_field, 1);
    // Typing stops at the title limit, and tellLengthLimit() is given the same constant; keep the
    // two equal.
    m_field->setMaxLength(RecordLimits::kTitleChars);
    tellLengthLimit(m_field, RecordLimits::kTitleChars);
    m_send = new QuickAddSendButton(m_field, [this] { (void)submit(); }, this);
    row->addWidget(m_send);
    column->addLayout(row);
    // Return calls submit() even while the send button is disabled by a blank field.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { (void)submit(); });

    m_addedRow = new QWidget(this);
    auto* added = new QHBoxLayout(m_addedRow);
    added->setContentsMargins(0, 2, 0, 0);
    added->setSpacing(6);
    added->addWidget(new AddedMark(m_addedRow), 0, Qt::AlignTop);
    m_addedLine = new QLabel(m_addedRow);
    m_addedLine->setProperty("textRole", QStringLiteral("secondary"));
    m_addedLine->setFont(small);
    m_addedLine->setWordWrap(true);
    added->addWidget(m_addedLine, 1);
    // Stays hidden until the first success; lastAdded() takes this hidden state as its sign that
    // nothing has been added.
    m_addedRow->hide();
    column->addWidget(m_addedRow);
}

QString QuickAddSheet::lastAdded() const
{
    return m_addedRow->isHidden() ? QString() : m_addedLine->text();
}

void QuickAddSheet::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Waits for the next turn of the event loop, so the focus is set once the showing is done.
    // With the field as context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

QCoro::Task<void> QuickAddSheet::submit()
{
    // The sheet may be dismissed during the wait below; self then turns null and no widget is
    // touched.
    QPointer<QuickAddSheet> self(this);
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    const QString text = m_field->text();
    const std::optional<QDate> day = m_day;
    const std::optional<QuickAddResult> result = co_await quickAddItem(*state, text, day);
    if (!result || !self)
        co_return;
    // The line is built from the stored item and not from the parsed text, so times the user did
    // not type appear as well. An item with both times reads 已添加「…」 · 排在 … · 截止 …; one with
    // neither ends after the title.
    const Item& item = result->item;
    QStringList parts;
    if (item.scheduledAt)
        parts.append(QStringLiteral("排在 ") + monthDayTime(*item.scheduledAt));
    if (item.deadline)
        parts.append(QStringLiteral("截止 ") + monthDayTime(*item.deadline));
    QString line = QStringLiteral("已添加「") + item.title + QStringLiteral("」");
    if (!parts.isEmpty())
        line += QStringLiteral(" · ") + parts.join(QStringLiteral(" · "));
    m_addedLine->setText(line);
    m_addedRow->show();
    m_field->clear();
    m_field->setFocus(Qt::OtherFocusReason);
}

QString quickAddSheetTitle(QDate day)
{
    if (day == LogicalDay::today())
        return QStringLiteral("添加到今天");
    // The locale is fixed so that the weekday name is Chinese whatever the system language; M and
    // d add no leading zeros.
    return QStringLiteral("添加到 ") + QLocale(QLocale::Chinese, QLocale::China).toString(day, u"M月d日 dddd");
}

// The title is taken by value because the coroutine outlives the call expression. The state is
// held by reference, so the caller must keep it alive until the builder has run.
QCoro::Task<void> showQuickAddSheet(QWidget* context, AppState& state, QDate day, QString title)
{
    const AppSheet::Builder builder = [&state, day, title](AppSheet&) {
        return new QuickAddSheet(state, day, title);
    };
    (void)co_await showAppEditorSheet(context, builder);
}
