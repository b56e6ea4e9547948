/*
 * Shows one recorded day, found by its id, and follows it while the page is open. refresh does all
 * the filling: the constructor, each change of the state and each change of the theme call it, and
 * it looks the day up anew instead of keeping a copy. The pin, edit and delete actions therefore
 * only pass the request on and leave the labels alone. Once the day is not found, the page hides
 * its content and asks its owner, by backRequested, to leave it. Deletion is a coroutine that may
 * outlive the page.
 */
#include "special_day_detail_screen.h"

#include "kit/controls/shown_text.h"
#include "kit/icons/life_icons.h"
#include "kit/pages/page_bar.h"
#include "kit/pages/undo_snackbar.h"
#include "kit/sheets/confirm_dialog.h"
#include "life/special_day_texts.h"
#include "models/record_limits.h"
#include "moments/special_day_editor.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"
#include "utils/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

LifeIcon kindIconSpecialDayDetailScreen(SpecialDayKind kind)
{
    switch (kind) {
    case SpecialDayKind::birthday:
        return LifeIcon::cake;
    case SpecialDayKind::anniversary:
        return LifeIcon::heart;
    // No default branch, so a compiler can warn when a new kind is added; the return after the
    // switch also catches values outside the enum.
    case SpecialDayKind::countdown:
        break;
    }
    return LifeIcon::hourglass;
}

QString white(double alpha)
{
    // The style sheet gets the alpha as a whole number from 0 to 255, rounded down: 0.92 becomes
    // 234.
    return QStringLiteral("rgba(255,255,255,%1)").arg(int(alpha * 255));
}

QFont sized(int px, int weight)
{
    QFont font = currentTheme().text.bodyLarge.font();
    font.setPixelSize(px);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// The text with a zero-width space between the letters of every run longer than a line could hold whole
// (a name typed without spaces): a wrapping label then breaks inside it rather than cutting it off.
QString breakableSpecialDayText(const QString& text)
{
    // Counted in UTF-16 units: a run of 16 stays as it is, one of 17 gets 16 zero-width spaces and
    // grows to 33.
    constexpr int kLongestWhole = 16;
    QString out;
    out.reserve(text.size());
    QString run;
    const auto flush = [&] {
        if (run.size() > kLongestWhole) {
            for (qsizetype i = 0; i < run.size(); ++i) {
                out += run.at(i);
                if (i + 1 < run.size() && !run.at(i).isHighSurrogate())
                    out += QChar(0x200B);
            }
        } else {
            out += run;
        }
        run.clear();
    };
    for (const QChar c : text) {
        // Spaces, hyphens and CJK characters already offer a line break.
        if (c.isSpace() || c == u'-' || c.unicode() >= 0x2E80) {
            flush();
            out += c;
        } else {
            run += c;
        }
    }
    // The last run has no separator after it to flush it.
    flush();
    return out;
}

} // namespace

SpecialDayDetailScreen::SpecialDayDetailScreen(AppState& state, QString specialDayId, QWidget* parent)
    : QWidget(parent), m_state(&state), m_id(std::move(specialDayId))
{
    setObjectName(QStringLiteral("special_day:") + m_id);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(QString(), this);
    m_bar->setForeground(Qt::white);
    m_pin = m_bar->addAction(LifeIcon::pin, QStringLiteral("置顶"));
    m_edit = m_bar->addAction(LifeIcon::edit, QStringLiteral("编辑"));
    m_delete = m_bar->addAction(LifeIcon::trash, QStringLiteral("删除"));
    column->addWidget(m_bar);

    // A name of many lines scrolls the page rather than squeezing it.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    m_body = new QWidget;
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(32, 0, 32, 28);
    body->setSpacing(12);
    // The stretches of 2 here and 3 below the note share the spare height: of 500 px, 200 go above
    // and 300 below, which sets the block a little above the middle.
    body->addStretch(2);
    m_icon = new QLabel(m_body);
    m_icon->setAlignment(Qt::AlignCenter);
    m_headline = new QLabel(m_body);
    m_headline->setAlignment(Qt::AlignCenter);
    m_headline->setWordWrap(true);
    auto* figureRow = new QHBoxLayout();
    figureRow->setSpacing(6);
    m_figure = new QLabel(m_body);
    m_unit = new QLabel(m_body);
    // The stretches on both sides centre figure and unit as a pair, and the baseline alignment
    // sets the large figure and the small unit on one line.
    figureRow->addStretch(1);
    figureRow->addWidget(m_figure, 0, Qt::AlignBaseline);
    figureRow->addWidget(m_unit, 0, Qt::AlignBaseline);
    figureRow->addStretch(1);
    m_info = new QLabel(m_body);
    m_info->setAlignment(Qt::AlignCenter);
    m_note = new QLabel(m_body);
    m_note->setAlignment(Qt::AlignCenter);
    m_note->setWordWrap(true);
    m_footer = new QLabel(QStringLiteral("拾起你走过的时光，在这里缅怀、珍惜"), m_body);
    m_footer->setAlignment(Qt::AlignCenter);
    body->addWidget(m_icon);
    body->addWidget(m_headline);
    body->addLayout(figureRow);
    // Aligned so the label keeps its own width; stretched to the column, its rounded background
    // would become a bar across the page.
    body->addWidget(m_info, 0, Qt::AlignHCenter);
    body->addSpacing(8);
    body->addWidget(m_note);
    body->addStretch(3);
    body->addWidget(m_footer);
    scroll->setWidget(m_body);
    // setWidget turns the background on; the page's gradient shows through.
    m_body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    connect(m_bar, &PageBar::backRequested, this, &SpecialDayDetailScreen::backRequested);
    connect(m_pin, &QToolButton::clicked, this, [this] {
        if (m_state)
            (void)m_state->togglePinSpecialDay(m_id);
    });
    connect(m_edit, &QToolButton::clicked, this, [this] {
        if (!m_state)
            return;
        // Looked up at the click, so the editor starts from the day as it is now, and nothing
        // opens if it is gone.
        if (const std::optional<SpecialDay> day = m_state->specialDayById(m_id))
            (void)showSpecialDayEditor(this, *m_state, *day);
    });
    connect(m_delete, &QToolButton::clicked, this, [this] { (void)_confirmDelete(); });
    connect(&state, &AppState::changed, this, &SpecialDayDetailScreen::refresh);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &SpecialDayDetailScreen::refresh);
    // Comes last because it fills the widgets made above. If the day is already missing, closeSoon
    // delays the signal, which gives the owner time to connect to it.
    refresh();
}

void SpecialDayDetailScreen::refresh()
{
    const std::optional<SpecialDay> day = m_state ? m_state->specialDayById(m_id) : std::nullopt;
    // Leaves before any label is touched, since all the text below needs the day. m_color keeps
    // its last value, so the gradient stays until the page is left.
    if (!day) {
        m_body->hide();
        m_bar->hide();
        closeSoon();
        return;
    }
    const DateTime now = clockNow();
    m_color = QColor::fromRgba(QRgb(day->color()));
    const SpecialDayTexts::Headline h = SpecialDayTexts::headline(*day, now);
    // Painted at 96 px and then marked with a ratio of 2, so it shows as 48 x 48 and stays sharp
    // on dense screens. The ratio is set after painting, because before it the painter would count
    // in units of 48.
    QPixmap icon(96, 96);
    icon.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is changed and handed on.
        QPainter p(&icon);
        LifeIcons::paint(p, kindIconSpecialDayDetailScreen(day->kind), QRectF(0, 0, 96, 96),
                         QColor(255, 255, 255, 150));
    }
    icon.setDevicePixelRatio(2);
    m_icon->setPixmap(icon);
    // Cut first and made breakable after, so the inserted zero-width spaces do not count against
    // the limit.
    m_headline->setText(breakableSpecialDayText(cutText(h.headline, kShownMessageChars)));
    // Screen readers get the whole headline, neither cut nor filled with zero-width spaces.
    m_headline->setAccessibleName(h.headline);
    // The style sheet first: set after the font, it would take the font back to the inherited one.
    m_headline->setStyleSheet(QStringLiteral("color: ") + white(0.92) + u';');
    m_headline->setFont(sized(20, 500));
    m_figure->setText(h.figure);
    m_figure->setStyleSheet(QStringLiteral("color: white;"));
    m_figure->setFont(sized(h.today ? 48 : 88, 700));
    m_unit->setText(h.unit);
    // Hidden rather than left empty: an empty label would still take the row's spacing and push
    // the figure off centre.
    m_unit->setVisible(!h.unit.isEmpty());
    m_unit->setStyleSheet(QStringLiteral("color: ") + white(0.9) + u';');
    m_unit->setFont(sized(22, 500));
    m_info->setText(SpecialDayTexts::subInfo(*day, now));
    m_info->setStyleSheet(QStringLiteral("color: white; background: ") + white(0.18) +
                          QStringLiteral("; border-radius: 14px; padding: 6px 16px;"));
    m_info->setFont(sized(14, 500));
    // A missing note and one of blanks alone both end up empty, and the label is then hidden.
    const QString note = day->note.value_or(QString()).trimmed();
    m_note->setText(breakableSpecialDayText(cutText(note, RecordLimits::kNoteChars)));
    m_note->setAccessibleName(note);
    m_note->setVisible(!note.isEmpty());
    m_note->setStyleSheet(QStringLiteral("color: ") + white(0.85) + u';');
    m_note->setFont(sized(15, 400));
    m_footer->setStyleSheet(QStringLiteral("color: ") + white(0.55) + u';');
    m_footer->setFont(sized(12, 400));
    // The tooltip names what the next click does, while the icon shows the present state.
    m_pin->setToolTip(day->pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶"));
    m_pin->setAccessibleName(m_pin->toolTip());
    m_bar->setActionIcon(m_pin, day->pinned ? LifeIcon::pinFilled : LifeIcon::pin);
    // The gradient is drawn by the page itself, so a new day colour needs a repaint of its own.
    update();
}

void SpecialDayDetailScreen::closeSoon()
{
    // A deletion can ask twice, once from _confirmDelete and once from refresh when the day is
    // gone; the flag lets only the first request send the signal.
    if (m_closing)
        return;
    m_closing = true;
    // After the frame: the page may be missing its day while it is being built or drawn.
    QTimer::singleShot(0, this, [this] { emit backRequested(); });
}

QCoro::Task<void> SpecialDayDetailScreen::_confirmDelete()
{
    if (!m_state)
        co_return;
    const std::optional<SpecialDay> day = m_state->specialDayById(m_id);
    if (!day)
        co_return;
    // The page, the state or the window may be destroyed while the coroutine waits. After the
    // first await it works with these guarded pointers and with local copies of the name and id,
    // never with members of this.
    QPointer<SpecialDayDetailScreen> self(this);
    QPointer<AppState> state = m_state;
    QPointer<QWidget> messenger = window();
    const QString name = day->displayTitle();
    const bool confirmed = co_await showDangerConfirmDialog(
        this, QStringLiteral("确定删除「") + name + QStringLiteral("」？删除后可在「设置 → 回收站」找回。"),
        QStringLiteral("删除日子"), QStringLiteral("删除"));
    if (!confirmed || !state)
        co_return;
    const QString id = day->id;
    // Asked before the deletion is awaited, so leaving the page does not wait for it. If the page
    // has already gone, the confirmed deletion still goes ahead.
    if (self)
        self->closeSoon();
    const std::optional<SpecialDay> removed = co_await state->deleteSpecialDay(id);
    // Without a removed day there is nothing to undo, so no message appears; window and state are
    // tested again because another wait has passed.
    if (!removed || !messenger || !state)
        co_return;
    // Shown on the window, since the page is on its way out. The action keeps its own copy of the
    // removed day and tests the state when pressed, which may be much later.
    showDeleteUndoSnackBar(messenger, QStringLiteral("已删除「") + name + QStringLiteral("」"),
                           [state, restored = *removed] {
                               if (state)
                                   (void)state->restoreSpecialDay(restored);
                           });
}

void SpecialDayDetailScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The colour is invalid until refresh has found a day; the theme's primary colour stands in
    // until then.
    const QColor top = m_color.isValid() ? m_color : currentTheme().scheme.primary;
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, lerpColor(top, Qt::black, 0.55));
    p.fillRect(rect(), gradient);
}
