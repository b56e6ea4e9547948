/*
 * Lists the card quotes in a sheet where a row opens an edit dialog, a button adds a quote and
 * another restores the defaults. The form keeps no list of its own: refresh() rebuilds the rows
 * from the central state at construction and on each change signal. Editing works on a copy of the
 * list, waits for the dialog and writes the whole list back. The coroutines hold a guarded pointer
 * to the state, because the form or the state may be gone when a dialog closes.
 */
#include "life_quotes_editor_sheet.h"

#include "config/life_quotes.h"
#include "kit/controls/shown_text.h"
#include "kit/icons/life_icons.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/confirm_dialog.h"
#include "quote_edit_dialog.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kRowPadY = 12;

QFont quoteFont()
{
    return currentTheme().text.bodyMedium.font();
}

} // namespace

// The text is painted rather than held in a label, so the accessible name is what a screen reader
// gets. The minimum height keeps the layout from squeezing the row below two lines.
QuoteRow::QuoteRow(const QString& quote, bool today, QWidget* parent) : QWidget(parent), m_quote(quote), m_today(today)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(quote);
    setMinimumHeight(sizeHint().height());
}

// Room for two lines plus the padding, whatever the quote's length: a line spacing of 20 px gives
// 2 * 20 + 2 * 12 = 64.
QSize QuoteRow::sizeHint() const
{
    return {320, 2 * QFontMetrics(quoteFont()).lineSpacing() + 2 * kRowPadY};
}

void QuoteRow::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor iconColor = m_today ? theme.scheme.primary : theme.scheme.onSurfaceVariant;
    LifeIcons::paint(p, LifeIcon::quote, QRectF(4, (height() - 20) / 2.0, 20, 20), iconColor);
    const QFont font = quoteFont();
    const QFontMetrics metrics(font);
    // Space for what stands at the right: the badge needs more than the edit icon. In a row 320 px
    // wide the text gets 228 px beside the badge and ends at 264, 12 px before the badge at 276;
    // without it the text gets 248 px and ends 12 px before the icon.
    const int trailing = m_today ? 48 : 28;
    const int left = 36;
    const int width = std::max(20, this->width() - left - trailing - 8);
    const QString quote = shownPart(m_quote, 2, width);
    // Splits the quote by measuring: the first line loses characters until it fits, but keeps at
    // least one, and what remains goes to the second line with an ellipsis if it is too long.
    qsizetype fit = std::min(quote.size(), shownPart(quote, 1, width).size());
    while (fit > 1 && metrics.horizontalAdvance(quote.left(fit)) > width)
        --fit;
    const QString second = metrics.elidedText(quote.mid(fit), Qt::ElideRight, width);
    const QString shown = second.isEmpty() ? quote : quote.left(fit) + u'\n' + second;
    p.setFont(font);
    p.setPen(theme.scheme.onSurface);
    p.drawText(QRect(left, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (m_today) {
        const QRectF badge(this->width() - 44, (height() - 22) / 2.0, 40, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(theme.scheme.primaryContainer);
        // The radius is half the badge's height, which makes its ends round.
        p.drawRoundedRect(badge, 11, 11);
        QFont small = theme.text.labelSmall.font();
        p.setFont(small);
        p.setPen(theme.scheme.onPrimaryContainer);
        p.drawText(badge, Qt::AlignCenter, QStringLiteral("今日"));
    } else {
        LifeIcons::paint(p, LifeIcon::edit, QRectF(this->width() - 24, (height() - 18) / 2.0, 18, 18),
                         withAlpha(theme.scheme.onSurfaceVariant, 0.5));
    }
}

// Qt sends the release to the widget that took the press, even if the pointer has moved away. The
// position test lets the user cancel by dragging off the row.
void QuoteRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

LifeQuotesEditorForm::LifeQuotesEditorForm(AppState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("lifeQuotesEditor"));
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A first height taken from the screen, with 720 standing in when there is none;
    // showLifeQuotesEditorSheet() replaces it when the sheet knows its window.
    setFixedHeight(heightFor(screen ? screen->availableGeometry().height() : 720));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("卡片寄语"), this);
    heading->setProperty("textRole", QStringLiteral("titleLarge"));
    auto* about = new QLabel(
        QStringLiteral("每天自动轮换一句，显示在今日页顶部、番茄钟卡片和时光页的生命值卡上；点句子即可修改"), this);
    about->setProperty("textRole", QStringLiteral("secondary"));
    about->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(about);

    m_add = new QPushButton(QStringLiteral("新增寄语"), this);
    m_add->setProperty("variant", QStringLiteral("tonal"));
    m_add->setIcon(LifeIcons::icon(LifeIcon::plus, currentTheme().scheme.onSecondaryContainer));
    m_add->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_add);

    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget();
    m_list->setAutoFillBackground(false);
    auto* listColumn = new QVBoxLayout(m_list);
    listColumn->setContentsMargins(0, 0, 8, 0);
    listColumn->setSpacing(0);
    // The rows have a layout of their own, apart from the stretch below. The stretch keeps a short
    // list at the top, and refresh() can empty this layout completely without removing it.
    m_rows = new QVBoxLayout();
    m_rows->setSpacing(0);
    listColumn->addLayout(m_rows);
    listColumn->addStretch(1);
    m_scroll->setWidget(m_list);
    column->addWidget(m_scroll, 1);

    auto* bottom = new QHBoxLayout();
    m_reset = new QPushButton(QStringLiteral("恢复默认"), this);
    m_reset->setProperty("variant", QStringLiteral("text"));
    m_count = new QLabel(this);
    m_count->setProperty("textRole", QStringLiteral("secondary"));
    bottom->addWidget(m_reset);
    bottom->addStretch(1);
    bottom->addWidget(m_count);
    column->addLayout(bottom);

    connect(m_add, &QPushButton::clicked, this, [this] { (void)_editQuote(); });
    connect(m_reset, &QPushButton::clicked, this, [this] { (void)_resetToDefault(); });
    connect(&state, &AppState::changed, this, &LifeQuotesEditorForm::refresh);
    refresh();
}

// Four fifths of the available height less 28, held between 360 and 640. A height of 600 gives 480
// - 28 = 452; 400 would give 292 and is raised to 360, and 1000 would give 772 and is cut to 640.
int LifeQuotesEditorForm::heightFor(int availableHeight)
{
    return std::clamp(int(availableHeight * 0.8) - 28, 360, 640);
}

// Leaves out hidden rows, because those replaced by refresh() stay children of the list until
// their deferred deletion runs.
QList<QuoteRow*> LifeQuotesEditorForm::rows() const
{
    QList<QuoteRow*> out;
    for (QuoteRow* row : m_list->findChildren<QuoteRow*>(Qt::FindDirectChildrenOnly)) {
        if (!row->isHidden())
            out.append(row);
    }
    return out;
}

void LifeQuotesEditorForm::refresh()
{
    if (!m_state)
        return;
    // Dividers sit in the same layout as the rows and go with them. The deletion is deferred so
    // that a row whose click is still being handled is not destroyed under it.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QStringList quotes = m_state->lifeQuotes();
    const QString today = m_state->lifeCardQuote();
    for (qsizetype i = 0; i < quotes.size(); ++i) {
        // Dividers stand between rows only: three quotes get two, a single one gets none.
        if (i > 0) {
            auto* divider = new QFrame(m_list);
            divider->setFrameShape(QFrame::HLine);
            m_rows->addWidget(divider);
        }
        // Today's quote is recognised by its text, as the state reports the quote and not its
        // position.
        auto* row = new QuoteRow(quotes.at(i), quotes.at(i) == today, m_list);
        // The index is fixed when the row is built and stays right because a change of the state
        // replaces the rows together with their indices.
        connect(row, &QuoteRow::clicked, this, [this, index = int(i)] { (void)_editQuote(index); });
        m_rows->addWidget(row);
    }
    m_reset->setEnabled(m_state->lifeQuotesCustomized());
    m_count->setText(QStringLiteral("共 ") + QString::number(quotes.size()) + QStringLiteral(" 句 · 每日轮换"));
}

// Without an index it adds a quote, with one it edits or removes that quote. A cancelled dialog
// leaves the state as it was.
QCoro::Task<void> LifeQuotesEditorForm::_editQuote(std::optional<int> index)
{
    if (!m_state)
        co_return;
    QPointer<AppState> state = m_state;
    // Without a customised list the built-in one is the starting point, so the first edit saves
    // all built-in quotes plus the change, not just the edited line.
    QStringList working = state->customLifeQuotes().value_or(LifeQuotes::builtIn());
    if (index && (*index < 0 || *index >= working.size()))
        co_return;
    // A quote can be deleted only while another remains: of two, one may go, and the last one
    // offers no deletion. This keeps the dialog from emptying the list.
    const bool canDelete = index.has_value() && working.size() >= 2;
    const QString start = index ? working.at(*index) : QString();
    const std::optional<QuoteEditResult> result = co_await showQuoteEditDialog(this, start, !index, canDelete);
    // The wait may outlast the form, so from here on the code uses locals only and checks the
    // state again.
    if (!result || !state)
        co_return;
    if (result->answer == QuoteEditDialog::Answer::remove) {
        if (index)
            working.removeAt(*index);
    } else if (index) {
        working[*index] = result->text;
    } else {
        // A new quote goes to the top of the list, where it is in view without scrolling.
        working.prepend(result->text);
    }
    // The rows are not touched here; they follow through refresh() when the state signals the
    // change.
    state->setLifeQuotes(working);
}

QCoro::Task<void> LifeQuotesEditorForm::_resetToDefault()
{
    // Held outside the form so that the answer can be carried out even if the form has been closed
    // by then.
    QPointer<AppState> state = m_state;
    const bool confirmed = co_await showDangerConfirmDialog(
        this, QStringLiteral("将丢弃你对寄语的全部修改，恢复内置的 16 句。"), QStringLiteral("恢复默认寄语"),
        QStringLiteral("恢复"));
    if (confirmed && state)
        state->resetLifeQuotes();
}

// Completes when the sheet's own task does. The builder keeps a reference to the state and not a
// guarded pointer, so the state must still exist when the sheet calls it.
QCoro::Task<void> showLifeQuotesEditorSheet(QWidget* context, AppState& state)
{
    const AppSheet::Builder build = [&state](AppSheet& sheet) -> QWidget* {
        auto* form = new LifeQuotesEditorForm(state);
        // A window lower than the screen would otherwise cover its whole height and hide "恢复默认".
        if (const QWidget* window = sheet.parentWidget())
            form->setFixedHeight(LifeQuotesEditorForm::heightFor(window->height()));
        return form;
    };
    co_await showAppEditorSheet(context, build, 1.0);
}
