/*
 * Lets the user tick ready-made wishes by theme and adds the ticked ones to the state in one go.
 * Chips, selection and listed items are found by a key made of theme id and position, while
 * headers, subtitles and bodies are found by the theme's place in the library. A click changes the
 * selection, and refresh then writes texts, ticks and enabled states from it. The constructor has
 * to find the listed items before it builds the tiles, and build the tiles before the first
 * refresh. Adding runs as a coroutine, so the sheet or the state may be gone when it resumes.
 */
#include "wish_template_sheet.h"

#include "config/life_goal_templates.h"
#include "kit/controls/busy_spinner.h"
#include "kit/controls/flow_layout.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/app_sheet.h"
#include "kit/sheets/sheet_form_parts.h"
#include "state/app_state.h"
#include "theme/app_tokens.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Drawn at twice the 20 pixels it is shown at, so the 3.6 stroke comes out as 1.8. As y grows
// downwards, the middle point at 16 between two at 24 points up, which marks an open theme.
QIcon chevronWishTemplateSheet(bool open, const QColor& color)
{
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (open)
        p.drawPolyline(QPolygonF{QPointF(12, 24), QPointF(20, 16), QPointF(28, 24)});
    else
        p.drawPolyline(QPolygonF{QPointF(12, 16), QPointF(20, 24), QPointF(28, 16)});
    return QIcon(pixmap);
}

} // namespace

WishTemplateSheet::WishTemplateSheet(AppState& state, AppSheet* sheet, QWidget* below, QWidget* parent)
    : QWidget(parent), m_state(&state), m_sheet(sheet), m_below(below)
{
    setObjectName(QStringLiteral("wishTemplateSheet"));
    // Listed items are matched by exact title, so a wish typed by hand under the same title counts
    // too and a renamed one does not. This is worked out once, when the sheet is built, and is not
    // updated while it is open.
    QSet<QString> titles;
    for (const LifeGoal& goal : state.lifeGoals())
        titles.insert(goal.title);
    for (const LifeGoalTemplateTheme& theme : kLifeGoalTemplates) {
        for (qsizetype i = 0; i < theme.items.size(); ++i) {
            if (titles.contains(theme.items.at(i).title))
                m_listed.insert(_keyOf(theme.id, int(i)));
        }
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("愿望模板库"), this);
    heading->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(heading);
    m_summary = new QLabel(QStringLiteral("%1 大主题 · %2 条精选愿望，勾选后一键加入；愿望仅自己可见")
                               .arg(kLifeGoalTemplates.size())
                               .arg(kLifeGoalTemplateCount),
                           this);
    m_summary->setProperty("textRole", QStringLiteral("bodySmall"));
    m_summary->setWordWrap(true);
    column->addWidget(m_summary);
    column->addSpacing(6);
    // Each call appends one header, subtitle and body, so building in library order is what makes
    // the theme's position a valid index into those lists.
    for (int theme = 0; theme < kLifeGoalTemplates.size(); ++theme)
        column->addWidget(_themeTile(theme));

    m_add = new QPushButton(this);
    m_add->setObjectName(QStringLiteral("templateAdd"));
    m_add->setCursor(Qt::PointingHandCursor);
    m_add->setMinimumHeight(44);
    // The button carries a layout of its own to centre the spinner. refresh empties the button's
    // text while busy, so the two do not overlap.
    auto* addRow = new QHBoxLayout(m_add);
    addRow->setContentsMargins(0, 0, 0, 0);
    m_spinner = new BusySpinner(20, m_add);
    m_spinner->hide();
    addRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    SheetFormParts::addActions(column, m_sheet, {m_add});
    // Dropping the task does not stop it: a QCoro coroutine runs on by itself, so _submit has to
    // guard what it touches after waiting.
    connect(m_add, &QPushButton::clicked, this, [this] { (void)_submit(); });
    // The subtitle colours and fold arrows are fixed when they are set, so a new theme needs them
    // written again.
    connect(&ThemeController::instance(), &ThemeController::changed, this, &WishTemplateSheet::refresh);
    refresh();
}

QString WishTemplateSheet::_keyOf(const QString& themeId, int index)
{
    return lifeGoalTemplateKey(themeId, index);
}

bool WishTemplateSheet::themeOpen(int theme) const
{
    // An unknown position gives a null body and counts as closed. isHidden also works before the
    // sheet is on screen, when isVisible would call each theme closed during the constructor's
    // refresh.
    QWidget* body = m_bodies.value(theme);
    return body && !body->isHidden();
}

QWidget* WishTemplateSheet::_themeTile(int themeIndex)
{
    const LifeGoalTemplateTheme& theme = kLifeGoalTemplates.at(themeIndex);
    auto* tile = new QWidget(this);
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto* header = new QToolButton(tile);
    header->setObjectName(QStringLiteral("themeHeader"));
    header->setAutoRaise(true);
    header->setCursor(Qt::PointingHandCursor);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A tool button reckons its size from its own text and icon, not from a layout placed on it,
    // so the room for the two lines of text is set by hand.
    header->setMinimumHeight(56);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(12);
    auto* emoji = new QLabel(theme.emoji, header);
    QFont big = emoji->font();
    big.setPointSizeF(big.pointSizeF() * 1.5);
    emoji->setFont(big);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(theme.name, header);
    name->setProperty("textRole", QStringLiteral("titleSmall"));
    auto* subtitle = new QLabel(header);
    subtitle->setObjectName(QStringLiteral("themeSubtitle"));
    texts->addWidget(name);
    texts->addWidget(subtitle);
    auto* fold = new QLabel(header);
    // refresh finds this label by its name to redraw the arrow; the two names must stay the same.
    fold->setObjectName(QStringLiteral("themeFold"));
    fold->setFixedSize(20, 20);
    // The labels cover the header, so they let the mouse through; otherwise clicks on them would
    // not reach the button.
    for (QLabel* label : {emoji, name, subtitle, fold})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(emoji);
    row->addLayout(texts, 1);
    row->addWidget(fold);
    column->addWidget(header);

    auto* body = new QWidget(tile);
    auto* flow = new FlowLayout(body, 8, 8);
    flow->setContentsMargins(8, 2, 8, 10);
    for (qsizetype i = 0; i < theme.items.size(); ++i) {
        const QString key = _keyOf(theme.id, int(i));
        auto* chip = new QPushButton(theme.items.at(i).title, body);
        chip->setProperty("variant", QStringLiteral("chip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        if (m_listed.contains(key))
            chip->setToolTip(QStringLiteral("已在人生清单里"));
        flow->addWidget(chip);
        m_chips.insert(key, chip);
        // clicked comes from the user's clicks and not from setChecked, so refresh can write the
        // ticks without ending up in _toggle again.
        connect(chip, &QPushButton::clicked, this, [this, key](bool on) { _toggle(key, on); });
    }
    // The first theme starts open, the others folded.
    body->setVisible(themeIndex == 0);
    column->addWidget(body);
    connect(header, &QToolButton::clicked, this, [this, body] {
        body->setVisible(body->isHidden());
        refresh();
    });
    m_headers.append(header);
    m_subtitles.append(subtitle);
    m_bodies.append(body);
    return tile;
}

void WishTemplateSheet::_toggle(const QString& key, bool chosen)
{
    // `chosen` is the wanted state, not a flip, so repeating a call changes nothing. The check
    // stands here as well as in the disabled chips because the method can be called directly.
    if (m_busy || m_listed.contains(key))
        return;
    if (chosen)
        m_selection.insert(key);
    else
        m_selection.remove(key);
    refresh();
}

void WishTemplateSheet::refresh()
{
    const AppThemeData& theme = currentTheme();
    for (int t = 0; t < kLifeGoalTemplates.size(); ++t) {
        const LifeGoalTemplateTheme& entry = kLifeGoalTemplates.at(t);
        int chosen = 0;
        // Listed items are not in the selection and so are not counted: a theme of 12 with 2
        // listed and 3 ticked reads "12 条 · 已选 3".
        for (qsizetype i = 0; i < entry.items.size(); ++i)
            chosen += m_selection.contains(_keyOf(entry.id, int(i))) ? 1 : 0;
        QLabel* subtitle = m_subtitles.at(t);
        if (chosen > 0) {
            subtitle->setText(QStringLiteral("%1 条 · 已选 %2").arg(entry.items.size()).arg(chosen));
            subtitle->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(theme.scheme.primary.name()));
        } else {
            subtitle->setText(QStringLiteral("%1 条").arg(entry.items.size()));
            subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        }
        if (auto* fold = m_headers.at(t)->findChild<QLabel*>(QStringLiteral("themeFold")))
            fold->setPixmap(chevronWishTemplateSheet(themeOpen(t), theme.scheme.onSurfaceVariant).pixmap(20, 20));
    }
    for (auto it = m_chips.cbegin(); it != m_chips.cend(); ++it) {
        const bool listed = m_listed.contains(it.key());
        // A listed chip shows a tick without being selected, which keeps it out of the button's
        // number and out of what is added.
        it.value()->setChecked(listed || m_selection.contains(it.key()));
        it.value()->setEnabled(!listed && !m_busy);
    }
    m_add->setText(m_busy ? QString() : QStringLiteral("加入人生清单（%1）").arg(m_selection.size()));
    m_spinner->setVisible(m_busy);
    m_add->setEnabled(!m_selection.isEmpty() && !m_busy);
}

QCoro::Task<void> WishTemplateSheet::_submit()
{
    QPointer<AppState> state = m_state;
    // The busy flag turns away a second press while the first run is still waiting.
    if (m_selection.isEmpty() || m_busy || !state)
        co_return;
    // These guarded copies live in the coroutine, because members cannot be read once the sheet's
    // widget is deleted. The message goes to the window of the screen below, or to the sheet's own
    // window without one.
    QPointer<WishTemplateSheet> self(this);
    QPointer<QWidget> messenger = m_below ? m_below->window() : window();
    // The flag is not reset: the run ends by closing the sheet, after success and failure alike.
    m_busy = true;
    refresh();
    // The library's order, not the order of ticking.
    QList<LifeGoalTemplateItem> chosen;
    // The items are copied before the first wait, since m_selection goes away with the widget.
    for (const LifeGoalTemplateTheme& theme : kLifeGoalTemplates) {
        for (qsizetype i = 0; i < theme.items.size(); ++i) {
            if (m_selection.contains(_keyOf(theme.id, int(i))))
                chosen.append(theme.items.at(i));
        }
    }
    int added = 0;
    std::exception_ptr failure;
    for (const LifeGoalTemplateItem& item : std::as_const(chosen)) {
        // Wishes are added one after another, and the state may have been destroyed during the
        // previous wait.
        if (!state)
            break;
        try {
            const LifeGoal goal = co_await state->addLifeGoal(item.category, item.title);
            // An empty id ends the loop without an error; the wishes added before it still count
            // for the success message.
            if (goal.id.isEmpty())
                break;
            ++added;
        } catch (...) {
            // Kept for later so that the sheet closes before the error is shown.
            failure = std::current_exception();
            break;
        }
    }
    if (self && self->m_sheet)
        self->m_sheet->closeWith(true);
    if (!messenger)
        co_return;
    // An error outranks partial success: if the third of three fails, the first two stay added but
    // the error bar alone is shown. With no error and nothing added, no bar appears.
    if (failure)
        showErrorBar(messenger, errorTextOf(failure));
    else if (added > 0)
        showSuccessBar(messenger, QStringLiteral("已把 %1 个愿望钉进人生清单").arg(added));
}

QCoro::Task<void> showLifeGoalTemplateSheet(QWidget* context, AppState& state)
{
    QPointer<QWidget> below(context);
    QPointer<AppState> app(&state);
    // The builder holds guarded pointers because either object may be gone when it is called. It
    // still has to return a widget, so a missing state gives an empty one.
    const AppSheet::Builder build = [app, below](AppSheet& sheet) -> QWidget* {
        if (!app)
            return new QWidget;
        return new WishTemplateSheet(*app, &sheet, below);
    };
    const std::optional<QVariant> closed = co_await showAppEditorSheet(context, build, 0.88);
    (void)closed;
}
