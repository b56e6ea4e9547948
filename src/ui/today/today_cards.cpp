/*
 * Builds the small cards, labels and headers of the Today tab from values passed to their
 * constructors. The widgets hold no link to the application's state: they show what they were
 * given and report clicks or a chosen day through signals. Text colours go through
 * setTodayTextColor(), which also records them on the widget for todayTextColor() to read back.
 * Those colours are taken from the theme once, at construction, whereas the done card's background
 * reads the theme at each paint, so the cards are meant to be built anew when the theme changes.
 */
#include "today_cards.h"

#include "kit/controls/app_card.h"
#include "kit/controls/brand_mark.h"
#include "kit/controls/elided_label.h"
#include "kit/controls/section_header.h"
#include "kit/icons/item_icons.h"
#include "kit/icons/today_icons.h"
#include "kit/sheets/item_actions_menu.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

void setTodayTextColor(QWidget* widget, const QColor& color)
{
    // A style sheet set again restyles the widget: the header sets its count's colour at every rebuild.
    const QVariant before = widget->property("todayTextColor");
    // The validity test matters on the first call: an unset property yields an invalid colour,
    // which would otherwise count as equal to an invalid argument.
    if (before.isValid() && before.value<QColor>() == color)
        return;
    widget->setProperty("todayTextColor", color);
    // Alpha is written from 0 to 255 like the other channels, so opaque black becomes "color:
    // rgba(0, 0, 0, 255);".
    widget->setStyleSheet(QStringLiteral("color: rgba(%1, %2, %3, %4);")
                              .arg(color.red())
                              .arg(color.green())
                              .arg(color.blue())
                              .arg(color.alpha()));
}

QColor todayTextColor(const QWidget* widget)
{
    // A widget that never went through setTodayTextColor() has no such property and yields an
    // invalid QColor.
    return widget->property("todayTextColor").value<QColor>();
}

QString todayQuoted(const QString& quote)
{
    return QStringLiteral("「") + quote + QStringLiteral("」");
}

QLabel* todayHintLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setProperty("textRole", QStringLiteral("bodyMedium"));
    // The colour is fixed when the label is made; a caller who wants another one calls
    // setTodayTextColor() again on the result.
    setTodayTextColor(label, currentTheme().scheme.onSurfaceVariant);
    label->setContentsMargins(4, 8, 4, 8);
    return label;
}

// Lays out the mark, a column of three texts and the chevron. The texts take the stretch, so the
// mark and the chevron keep their own width, and the wrapped lines make the card taller instead of
// wider.
TodayAllDoneCard::TodayAllDoneCard(int done, const QString& quote, QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("todayAllDone"));
    setCursor(Qt::PointingHandCursor);
    const AppThemeData& theme = currentTheme();
    const QColor success = AppSemanticColors::of(theme).success;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 12, 14);
    row->setSpacing(12);
    auto* mark = new BrandDoneMark(34, this);
    mark->setColor(success);
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_headline = new QLabel(QStringLiteral("今天全部完成，%1 件事都做到了").arg(done), this);
    m_headline->setWordWrap(true);
    m_headline->setFont(theme.text.titleSmall.font());
    setTodayTextColor(m_headline, theme.scheme.onSurface);
    texts->addWidget(m_headline);
    auto* sub = new QLabel(QStringLiteral("去看看本周回顾，看看这周走了多远"), this);
    sub->setWordWrap(true);
    sub->setFont(theme.text.bodySmall.font());
    setTodayTextColor(sub, theme.scheme.onSurfaceVariant);
    texts->addWidget(sub);
    auto* quoteLabel = new ElidedLabel(2, this);
    quoteLabel->setFont(theme.text.bodySmall.font());
    setTodayTextColor(quoteLabel, theme.scheme.onSurfaceVariant);
    quoteLabel->setFullText(todayQuoted(quote));
    // Kept as a plain QLabel pointer so the header needs no ElidedLabel; quoteText() casts it
    // back.
    m_quote = quoteLabel;
    texts->addWidget(quoteLabel);
    row->addLayout(texts, 1);
    auto* chevron = new QLabel(this);
    chevron->setPixmap(ItemIcons::icon(ItemIcon::chevronRight, theme.scheme.onSurfaceVariant).pixmap(20, 20));
    row->addWidget(chevron, 0, Qt::AlignVCenter);
}

QString TodayAllDoneCard::headline() const
{
    return m_headline->text();
}

QString TodayAllDoneCard::quoteText() const
{
    // The cast holds only while the constructor stores an ElidedLabel in m_quote. The full text is
    // returned with its corner brackets, as todayQuoted() made it.
    return static_cast<ElidedLabel*>(m_quote)->fullText();
}

void TodayAllDoneCard::paintEvent(QPaintEvent*)
{
    const AppThemeData& theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The tint is the success colour at 12 % opacity, so whatever lies behind the card shows
    // through.
    p.setBrush(withAlpha(AppSemanticColors::of(theme).success, 0.12));
    const double radius = AppShapes::of(theme).md;
    p.drawRoundedRect(QRectF(rect()), radius, radius);
}

void TodayAllDoneCard::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the card and let go outside it emits nothing, which gives the
    // user a way to back out.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// Fills a grid with one column per figure and three rows: icon, figure, label. The widget itself
// only wraps the AppCard, with no margins, so the card takes its whole area.
TodayStatsCard::TodayStatsCard(int done, int focus, int streak, int overdue, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("todayStats"));
    const AppThemeData& theme = currentTheme();
    const AppSemanticColors semantic = AppSemanticColors::of(theme);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new AppCard(this);
    outer->addWidget(card);
    auto* grid = new QGridLayout(card);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    // One grid column. The order of the list below is the display order and also the order in
    // which labels(), values() and iconColors() report.
    struct Column {
        QString label;
        QString value;
        QIcon icon;
        QColor color;
    };
    // Overdue items turn the icon to the error colour from the first one on; with 0 it stays in
    // the outline colour.
    const QColor overdueColor = overdue >= 1 ? theme.scheme.error : theme.scheme.outline;
    const QList<Column> columns{
        {QStringLiteral("已完成"), QString::number(done), ItemIcons::icon(ItemIcon::checkCircle, semantic.success),
         semantic.success},
        {QStringLiteral("专注"), QString::number(focus), TodayIcons::icon(TodayIcon::timer, theme.scheme.primary),
         theme.scheme.primary},
        {QStringLiteral("连续"), QString::number(streak) + QStringLiteral("天"),
         TodayIcons::icon(TodayIcon::flame, semantic.warning), semantic.warning},
        {QStringLiteral("逾期"), QString::number(overdue), TodayIcons::icon(TodayIcon::clock, overdueColor),
         overdueColor},
    };
    // A copy of the theme's style, changed to digits of equal width, so that a figure such as 11
    // takes as much room as 20.
    TextStyle figures = theme.text.titleLarge;
    figures.tabularFigures = true;
    for (int i = 0; i < columns.size(); ++i) {
        const Column& column = columns.at(i);
        auto* icon = new QLabel(card);
        icon->setPixmap(column.icon.pixmap(18, 18));
        grid->addWidget(icon, 0, i, Qt::AlignHCenter);
        auto* value = new QLabel(column.value, card);
        value->setFont(figures.font());
        setTodayTextColor(value, theme.scheme.onSurface);
        grid->addWidget(value, 1, i, Qt::AlignHCenter);
        auto* label = new QLabel(column.label, card);
        label->setFont(theme.text.labelSmall.font());
        setTodayTextColor(label, theme.scheme.onSurfaceVariant);
        grid->addWidget(label, 2, i, Qt::AlignHCenter);
        // Equal stretch shares the width evenly among the columns, however long their figures are.
        grid->setColumnStretch(i, 1);
        // The three lists grow together in each pass, so one index means the same column in all of
        // them.
        m_values.append(value);
        m_labels.append(label);
        m_colors.append(column.color);
    }
}

QStringList TodayStatsCard::labels() const
{
    QStringList out;
    for (QLabel* label : m_labels)
        out.append(label->text());
    return out;
}

// Returns the figures as shown, unit included: a streak of 5 comes back as "5天", not "5".
QStringList TodayStatsCard::values() const
{
    QStringList out;
    for (QLabel* value : m_values)
        out.append(value->text());
    return out;
}

TodayQuoteFooter::TodayQuoteFooter(const QString& quote, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("todayQuote"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 32, 16, 0);
    auto* label = new ElidedLabel(2, this);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(currentTheme().text.bodySmall.font());
    setTodayTextColor(label, currentTheme().scheme.onSurfaceVariant);
    label->setFullText(todayQuoted(quote));
    m_text = label;
    column->addWidget(label);
}

QString TodayQuoteFooter::text() const
{
    // Valid only because the constructor puts an ElidedLabel into m_text, which the header
    // declares as a plain QLabel.
    return static_cast<ElidedLabel*>(m_text)->fullText();
}

void TodayQuoteFooter::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release inside the footer counts, by the same rule as for the done card.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

TodayOverdueHeader::TodayOverdueHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("todayOverdueHeader"));
    const ColorScheme& s = currentTheme().scheme;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = new SectionHeader(QStringLiteral("逾期"), this);
    title->setColor(s.error);
    // The title takes all spare width, which pushes the button to the far end of the row.
    row->addWidget(title, 1);
    m_move = new QPushButton(QStringLiteral("全部挪到"), this);
    m_move->setProperty("variant", QStringLiteral("text"));
    m_move->setToolTip(QStringLiteral("把逾期的事全部改排期"));
    m_move->setLayoutDirection(Qt::RightToLeft); // the arrow after the words
    m_move->setIcon(TodayIcons::icon(TodayIcon::arrowDropDown, s.primary));
    m_move->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_move, 0, Qt::AlignVCenter);
    connect(m_move, &QPushButton::clicked, this, [this] { openMenu(); });
}

// Closes a menu that is still open, builds a new one with the move button as its anchor, and
// returns it shown and focused. The pointer stays with m_popup, which turns null by itself when
// the popup is destroyed.
ItemActionsPopup* TodayOverdueHeader::openMenu()
{
    if (m_popup)
        m_popup->close();
    QPointer<TodayOverdueHeader> self(this);
    // Makes one menu action per day offset. The action holds the header weakly, because the popup
    // may trigger it after a rebuild has deleted the header; it then does nothing.
    const auto choose = [self](int offset) {
        return [self, offset] {
            if (self)
                emit self->moveAllChosen(offset);
        };
    };
    m_popup = new ItemActionsPopup(
        {{QStringLiteral("全部挪到今天"), QIcon(), choose(0)}, {QStringLiteral("全部挪到明天"), QIcon(), choose(1)}},
        m_move);
    m_popup->show();
    m_popup->setFocus(Qt::PopupFocusReason);
    return m_popup;
}
