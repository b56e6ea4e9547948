/*
 * Runs a breakdown from request to saved children, with the request and the sheet going on side by
 * side. runAiBreakdown starts watchSuggestions before it opens the sheet, and the two share one
 * PendingBreakdown, so the answer may come before or after the view is built. Whichever comes
 * second hands the outcome to the view: the builder when it is already stored, otherwise the
 * watcher. The view then swaps pages in a stacked layout, and the ticked titles travel back as the
 * sheet's closing value to be applied to the state.
 */
#include "breakdown_sheet.h"

#include "kit/icons/item_icons.h"
#include "kit/sheets/app_sheet.h"
#include "services/breakdown_service.h"
#include "state/app_state.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <memory>

namespace {

// A turning arc in the primary colour; it stands still when motion is reduced.
class Spinner final : public QWidget {
public:
    // With reduced motion no animation is created, so m_angle stays 0 and the arc is painted in
    // one fixed place.
    explicit Spinner(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(36, 36);
        if (motion::reduceMotion())
            return;
        auto* turn = new QVariantAnimation(this);
        turn->setStartValue(0.0);
        turn->setEndValue(360.0);
        turn->setDuration(1000);
        turn->setLoopCount(-1);
        connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            m_angle = value.toDouble();
            update();
        });
        turn->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(currentTheme().scheme.primary, 3.5, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock, so
        // the minus sign makes the arc turn clockwise: at 90 degrees the start is -1440 while the
        // span stays 4320. The 4 pixel inset keeps the 3.5 pixel stroke inside the widget.
        p.drawArc(QRectF(4, 4, 28, 28), int(-m_angle * 16), 270 * 16);
    }

private:
    double m_angle = 0;
};

QLabel* mutedLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, currentTheme().scheme.outline);
    label->setPalette(palette);
    return label;
}

// Meeting point of the request and the sheet, held by shared_ptr because either can outlast the
// other. While result is empty and failed is false the request is still running; view is null
// before the sheet is built and again after it closes.
struct PendingBreakdown {
    std::optional<BreakdownResult> result;
    bool failed = false;
    QPointer<BreakdownSheetView> view;
};

// Takes both arguments by value so that they live in the coroutine frame, since the caller does
// not wait for it.
QCoro::Task<void> watchSuggestions(std::shared_ptr<PendingBreakdown> pending, QCoro::Task<BreakdownResult> task)
{
    try {
        pending->result = co_await std::move(task);
    } catch (...) {
        // The caller drops this task, so a failure has to become a flag here to reach the view at
        // all.
        pending->failed = true;
    }
    // Without a view yet, the builder will pick up the stored outcome; once the sheet has closed,
    // it is simply dropped.
    if (!pending->view)
        co_return;
    if (pending->result)
        pending->view->showResult(*pending->result);
    else
        pending->view->showError();
}

} // namespace

BreakdownSheetView::BreakdownSheetView(AppSheet& sheet, Item item, bool hasKey)
    : m_sheet(&sheet), m_item(std::move(item))
{
    setObjectName(QStringLiteral("breakdownSheet"));
    const AppThemeData& theme = currentTheme();
    m_stack = new QStackedLayout(this);

    m_waiting = new QWidget(this);
    auto* waiting = new QVBoxLayout(m_waiting);
    waiting->setContentsMargins(20, 16, 20, 48);
    waiting->setSpacing(16);
    waiting->addWidget(new Spinner(m_waiting), 0, Qt::AlignHCenter);
    m_waitingText = mutedLabel(
        hasKey ? QStringLiteral("正在请求 AI 生成拆解建议…") : QStringLiteral("正在生成拆解建议…"), m_waiting);
    m_waitingText->setAlignment(Qt::AlignCenter);
    waiting->addWidget(m_waitingText);
    m_stack->addWidget(m_waiting);

    m_error = new QWidget(this);
    auto* error = new QVBoxLayout(m_error);
    error->setContentsMargins(20, 16, 20, 48);
    error->setSpacing(0);
    auto* errorIcon = new QLabel(m_error);
    errorIcon->setPixmap(ItemIcons::icon(ItemIcon::errorOutline, theme.scheme.error).pixmap(40, 40));
    error->addWidget(errorIcon, 0, Qt::AlignHCenter);
    error->addSpacing(12);
    auto* errorTitle = new QLabel(QStringLiteral("拆解建议生成失败"), m_error);
    QFont titleFont = theme.text.titleMedium.font();
    titleFont.setPixelSize(16);
    titleFont.setWeight(QFont::DemiBold);
    errorTitle->setFont(titleFont);
    error->addWidget(errorTitle, 0, Qt::AlignHCenter);
    error->addSpacing(4);
    QLabel* errorHint = mutedLabel(QStringLiteral("请稍后重试，或点事项菜单手动添加子事项"), m_error);
    errorHint->setProperty("textRole", QStringLiteral("secondary"));
    errorHint->setAlignment(Qt::AlignCenter);
    error->addWidget(errorHint);
    error->addSpacing(16);
    auto* close = new QPushButton(QStringLiteral("关闭"), m_error);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_sheet)
            m_sheet->dismiss();
    });
    error->addWidget(close, 0, Qt::AlignHCenter);
    m_stack->addWidget(m_error);
    m_stack->setCurrentWidget(m_waiting);
}

bool BreakdownSheetView::isWaiting() const
{
    return m_stack->currentWidget() == m_waiting;
}

bool BreakdownSheetView::isShowingError() const
{
    return m_stack->currentWidget() == m_error;
}

QString BreakdownSheetView::waitingText() const
{
    return m_waitingText->text();
}

QString BreakdownSheetView::sourceChipText() const
{
    return m_sourceChip ? m_sourceChip->text() : QString();
}

void BreakdownSheetView::showError()
{
    m_stack->setCurrentWidget(m_error);
}

// Builds a new page and appends to m_boxes without clearing it, so call it once per view. In
// runAiBreakdown either the builder or the watcher calls it, not both.
void BreakdownSheetView::showResult(const BreakdownResult& result)
{
    const AppThemeData& theme = currentTheme();
    m_body = new QWidget(this);
    auto* column = new QVBoxLayout(m_body);
    column->setContentsMargins(20, 4, 20, 24);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* sparkle = new QLabel(m_body);
    sparkle->setPixmap(ItemIcons::icon(ItemIcon::sparkle, theme.scheme.primary).pixmap(22, 22));
    header->addWidget(sparkle);
    auto* title = new QLabel(QStringLiteral("AI 拆解（草稿）"), m_body);
    QFont titleFont = theme.text.titleLarge.font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    header->addWidget(title, 1);
    m_sourceChip = new QLabel(result.fromAi ? QStringLiteral("AI 生成") : QStringLiteral("本地模板"), m_body);
    m_sourceChip->setObjectName(QStringLiteral("sourceChip"));
    const QColor chipColor = result.fromAi ? theme.scheme.primary : theme.scheme.outline;
    m_sourceChip->setStyleSheet(QStringLiteral("QLabel#sourceChip { color: %1; font-size: 12px; border: 1px solid %2;"
                                               " border-radius: 8px; padding: 2px 8px; }")
                                    .arg(chipColor.name(), theme.scheme.outlineVariant.name()));
    header->addWidget(m_sourceChip);
    column->addLayout(header);
    column->addSpacing(4);
    QLabel* lead =
        mutedLabel(QStringLiteral("针对「%1」的建议子任务，可勾选后采纳，稍后随意修改。").arg(m_item.title), m_body);
    lead->setProperty("textRole", QStringLiteral("secondary"));
    column->addWidget(lead);
    column->addSpacing(12);
    for (const QString& suggestion : result.suggestions) {
        auto* box = new QCheckBox(suggestion, m_body);
        // Ticked before the connection is made, so refreshAdopt does not run for each box while
        // the page is being built.
        box->setChecked(true);
        box->setMinimumHeight(36);
        connect(box, &QCheckBox::toggled, this, &BreakdownSheetView::refreshAdopt);
        column->addWidget(box);
        m_boxes.append(box);
    }
    column->addSpacing(12);
    m_adopt = new QPushButton(QStringLiteral("采纳所选为子事项"), m_body);
    m_adopt->setMinimumHeight(44);
    connect(m_adopt, &QPushButton::clicked, this, [this] {
        const QStringList titles = chosenTitles();
        if (!titles.isEmpty() && m_sheet)
            m_sheet->closeWith(titles);
    });
    column->addWidget(m_adopt);
    m_stack->addWidget(m_body);
    m_stack->setCurrentWidget(m_body);
    // Sets the button's first state; with no suggestions nothing is ticked and it starts disabled.
    refreshAdopt();
}

QStringList BreakdownSheetView::chosenTitles() const
{
    QStringList titles;
    // Follows the order of the suggestions, not the order of ticking.
    for (QCheckBox* box : m_boxes) {
        if (box->isChecked())
            titles.append(box->text());
    }
    return titles;
}

void BreakdownSheetView::refreshAdopt()
{
    if (m_adopt)
        m_adopt->setEnabled(!chosenTitles().isEmpty());
}

QCoro::Task<void> runAiBreakdown(QWidget* context, AppState& state, Item item, std::function<void()> expand)
{
    // Both guards are taken before the first co_await, as the screen or the state may be destroyed
    // during the waits below.
    QPointer<QWidget> screen(context);
    QPointer<AppState> guard(&state);
    // The stored settings, read once the start-up has got to them.
    const AiConfig config = co_await state.loadedAiConfig();
    if (!guard || !screen)
        co_return;
    // Only picks the waiting text; the request is made either way.
    const bool hasKey = config.isConfigured();
    auto pending = std::make_shared<PendingBreakdown>();
    (void)watchSuggestions(pending, state.aiBreakdown(item));
    const AppSheet::Builder builder = [pending, item, hasKey](AppSheet& sheet) -> QWidget* {
        auto* view = new BreakdownSheetView(sheet, item, hasKey);
        pending->view = view;
        // An answer that came before the sheet was built is shown at once, since the watcher found
        // no view to give it to.
        if (pending->result)
            view->showResult(*pending->result);
        else if (pending->failed)
            view->showError();
        return view;
    };
    const std::optional<QVariant> chosen = co_await showAppEditorSheet(context, builder);
    // A result arriving after this point has no view to go to.
    pending->view = nullptr;
    // A cancelled sheet and an empty choice both end up as an empty list, and then nothing is
    // changed.
    const QStringList titles = chosen ? chosen->toStringList() : QStringList();
    if (titles.isEmpty() || !guard)
        co_return;
    // The titles are applied even when the calling screen has gone; only expand needs it.
    QCoro::Task<void> applying = guard->applyBreakdown(item.id, titles);
    co_await std::move(applying);
    if (screen && expand)
        expand();
}
