/*
 * Captures one line of text as a new item. Return and the send button both lead to submit(), which
 * waits for quickAddItem(), then clears the field, emits added() and, if the text named a time,
 * shows an info bar with two follow-up actions. Because the bar, its window or the state can go
 * away during the wait, submit() works on guarded local copies.
 */
#include "quick_add_bar.h"

#include "items/item_times.h"
#include "kit/controls/length_limit.h"
#include "kit/icons/item_icons.h"
#include "kit/pages/app_feedback.h"
#include "models/record_limits.h"
#include "state/app_state.h"
#include "state/quick_add.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

QuickAddSendButton::QuickAddSendButton(QLineEdit* field, std::function<void()> submit, QWidget* parent)
    : QToolButton(parent)
{
    setToolTip(QStringLiteral("添加"));
    setAccessibleName(QStringLiteral("添加"));
    setCursor(Qt::PointingHandCursor);
    // Reachable by Tab only, so a click leaves the focus in the text field.
    setFocusPolicy(Qt::TabFocus);
    const auto follow = [this, field] { setEnabled(!field->text().trimmed().isEmpty()); };
    connect(field, &QLineEdit::textChanged, this, follow);
    connect(this, &QToolButton::clicked, this, [submit = std::move(submit)] {
        if (submit)
            submit();
    });
    // Sets the initial state, as textChanged has not fired yet.
    follow();
}

void QuickAddSendButton::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const bool enabled = isEnabled();
    QColor fill = enabled ? s.primary : withAlpha(s.onSurface, 0.12);
    // Pressing lays a 12% onPrimary tint over the fill, hovering one of 8%; a disabled button
    // shows neither.
    if (enabled && (underMouse() || isDown()))
        fill = compositeOver(withAlpha(s.onPrimary, isDown() ? 0.12 : 0.08), s.primary);
    p.setBrush(fill);
    // The disc takes the shorter side and is centred: 40 by 36 gives a diameter of 36 starting at
    // x 2.
    const double d = std::min(width(), height());
    const QRectF disc((width() - d) / 2, (height() - d) / 2, d, d);
    p.drawEllipse(disc);
    const QRectF icon(disc.center().x() - 10, disc.center().y() - 10, 20, 20);
    ItemIcons::paint(p, ItemIcon::arrowUpward, icon, enabled ? s.onPrimary : withAlpha(s.onSurface, 0.38));
}

QuickAddBar::QuickAddBar(AppState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("如「明天下午3点开会」，自动识别时间…"));
    m_field->setAccessibleName(QStringLiteral("快速添加"));
    addLeadingIcon(m_field, ItemIcon::add, QStringLiteral("输入新事项"));
    row->addWidget(m_field, 1);
    m_field->setMaxLength(RecordLimits::kTitleChars);
    tellLengthLimit(m_field, RecordLimits::kTitleChars);
    m_send = new QuickAddSendButton(m_field, [this] { (void)submit(); }, this);
    row->addWidget(m_send);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { (void)submit(); });
}

void QuickAddBar::focusInput()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
}

QCoro::Task<void> QuickAddBar::submit()
{
    QPointer<QuickAddBar> self(this);
    QPointer<QWidget> messenger(window());
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    const QString text = m_field->text();
    const std::optional<QuickAddResult> result = co_await quickAddItem(*state, text);
    // Without a result the typed text stays in the field. A destroyed bar ends the work here,
    // before any member is touched.
    if (!result || !self)
        co_return;
    m_field->clear();
    m_field->setFocus(Qt::OtherFocusReason);
    // From here on only locals are used, since a slot may have destroyed the bar.
    emit added(result->item);
    const ParsedQuickInput& parsed = result->parsed;
    if (!parsed.scheduledAt && !parsed.deadline)
        co_return;
    if (!messenger || !state)
        co_return;
    // If the text gave both times, the schedule wins: the message and both actions then refer to
    // it.
    const bool scheduled = parsed.scheduledAt.has_value();
    const DateTime time = scheduled ? *parsed.scheduledAt : *parsed.deadline;
    const QString id = result->item.id;
    InfoBarOptions options;
    options.actionLabel = QStringLiteral("撤销时间");
    // Runs after this coroutine has ended, so it holds copies and checks the state again.
    options.onAction = [state, id] {
        if (state)
            (void)clearQuickAddTimes(*state, id);
    };
    options.secondaryActionLabel = scheduled ? QStringLiteral("改为截止") : QStringLiteral("改为排期");
    options.onSecondaryAction = [state, id, time, scheduled] {
        if (state)
            (void)switchQuickAddTime(*state, id, time, scheduled);
    };
    const QString message = scheduled ? QStringLiteral("已排期到 ") + monthDayTime(time)
                                      : QStringLiteral("已设为截止：") + monthDayTime(time);
    showInfoBar(messenger, message, options);
}
