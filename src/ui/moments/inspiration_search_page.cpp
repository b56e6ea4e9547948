/*
 * Filters the notes by the typed text and shows the matches in a list view, or a centred message
 * when there is no query or no match. Typing, clearing, setQuery() and state changes all end in
 * refresh(), which hands the matches to the model and picks the visible half of the stack. The
 * model describes a row on first request, and the delegate paints it from the model's roles. A
 * click emits the note's id; this page neither opens the note nor closes itself.
 */
#include "inspiration_search_page.h"

#include "kit/controls/shown_text.h"
#include "kit/icons/app_icons.h"
#include "kit/icons/life_icons.h"
#include "kit/paint/skin_background.h"
#include "life/inspiration_texts.h"
#include "state/app_state.h"
#include "theme/theme_controller.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QAbstractListModel>
#include <QListView>
#include <QPainter>
#include <QStackedLayout>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kSubtitleRole = Qt::UserRole + 1;
constexpr int kIdRole = Qt::UserRole + 2;
// Shared by all rows, and the delegate's offsets are laid out for it: with a 24 px title line and
// 20 px snippet lines, 12 + 24 + 40 fills the 76 px exactly.
constexpr int kRowHeight = 76;

} // namespace

// The matching notes; a row's title and snippet are worked out when the view first asks for them, so a
// query matching thousands of notes costs only the filter and the rows on screen.
class InspirationResultsModel final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Takes over the matches and the raw typed text, which is kept because rows are described
    // later, when the view asks. Old row texts are dropped since both notes and query may have
    // changed.
    void reset(QList<Inspiration> notes, QString typed)
    {
        beginResetModel();
        m_notes = std::move(notes);
        m_typed = std::move(typed);
        // Sized after m_notes is replaced, giving one empty slot per new note; data() indexes both
        // lists with the same row number.
        m_rows = QList<std::optional<InspirationTexts::SearchRow>>(m_notes.size());
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_notes.size()); }

    // Serves the id straight from the note. Title and snippet come from a description that is
    // built on the first request and then cached, which is why m_rows is mutable in this const
    // method.
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_notes.size())
            return {};
        if (role == kIdRole)
            return m_notes.at(index.row()).id;
        // Turns other roles away before the cache is touched, so a request for a font or a
        // decoration does not trigger the description of a row.
        if (role != Qt::DisplayRole && role != kSubtitleRole && role != Qt::AccessibleTextRole)
            return {};
        std::optional<InspirationTexts::SearchRow>& row = m_rows[index.row()];
        if (!row)
            row = InspirationTexts::describe(m_notes.at(index.row()), m_typed);
        return role == kSubtitleRole ? row->subtitle : row->title;
    }

private:
    QList<Inspiration> m_notes;
    QString m_typed;
    mutable QList<std::optional<InspirationTexts::SearchRow>> m_rows;
};

namespace {

// A result row: the light bulb, the first line on one line and the snippet on at most two.
class ResultDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Answers without reading the index, so measuring a row never makes the model describe it.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), kRowHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const AppThemeData& theme = currentTheme();
        const QRect r = option.rect;
        // The view uses one painter for its rows; saving and restoring keeps this row's font, pen
        // and render hint from leaking into the next.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
            p->fillRect(r, withAlpha(theme.scheme.onSurface, 0.05));
        LifeIcons::paint(*p, LifeIcon::lightBulb, QRectF(r.left() + 16, r.top() + 14, 22, 22),
                         theme.scheme.onSurfaceVariant);
        const int left = r.left() + 56;
        // Leaves 56 px for the icon column and 16 px at the right. A row 400 px wide starting at 0
        // has right() at 399, giving 327 px of text; the minimum of 10 keeps the width positive in
        // a very narrow view.
        const int width = std::max(10, r.right() - 16 - left);
        const QFont titleFont = theme.text.bodyLarge.font();
        p->setFont(titleFont);
        p->setPen(theme.scheme.onSurface);
        const QFontMetrics titleMetrics(titleFont);
        p->drawText(QRect(left, r.top() + 10, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    elidedLine(titleMetrics, index.data(Qt::DisplayRole).toString(), width));
        const QFont subFont = theme.text.bodyMedium.font();
        p->setFont(subFont);
        p->setPen(theme.scheme.onSurfaceVariant);
        const QFontMetrics subMetrics(subFont);
        const QRect subRect(left, r.top() + 12 + titleMetrics.height(), width, 2 * subMetrics.height());
        const QString subtitle = shownPart(index.data(kSubtitleRole).toString(), 2, width);
        // Two lines at most: what does not fit ends in an ellipsis on the second.
        const QString first = [&] {
            // Finds how many characters the first line holds: starts from an upper bound and drops
            // one at a time until the measured text fits. It stops at one character, so a
            // non-empty snippet always gets past its first line; an empty one skips the loop.
            qsizetype fit = std::min(subtitle.size(), shownPart(subtitle, 1, width).size());
            while (fit > 1 && subMetrics.horizontalAdvance(subtitle.left(fit)) > width)
                --fit;
            return subtitle.left(fit);
        }();
        // Continues exactly where the first line stopped, so no character is lost or repeated. If
        // 25 of 60 characters fit above, this line starts with the 26th and is elided at the
        // width.
        const QString second = subMetrics.elidedText(subtitle.mid(first.size()), Qt::ElideRight, width);
        // The break is an explicit newline and no word-wrap flag is set, so drawText() cannot add
        // a third line.
        p->drawText(subRect, Qt::AlignLeft | Qt::AlignTop, second.isEmpty() ? first : first + u'\n' + second);
        p->restore();
    }
};

} // namespace

InspirationSearchPage::InspirationSearchPage(AppState& state, QWidget* parent) : QWidget(parent), m_state(&state)
{
    setObjectName(QStringLiteral("inspiration_search"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::moments, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(content);
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 8, 8, 8);
    row->setSpacing(4);
    m_back = new QToolButton(bar);
    m_back->setFixedSize(40, 40);
    m_back->setToolTip(QStringLiteral("返回"));
    m_back->setAccessibleName(QStringLiteral("返回"));
    m_field = new QLineEdit(bar);
    m_field->setPlaceholderText(QStringLiteral("搜索灵感正文"));
    m_clear = new QToolButton(bar);
    m_clear->setFixedSize(40, 40);
    m_clear->setIconSize(QSize(20, 20));
    m_clear->setToolTip(QStringLiteral("清除"));
    m_clear->setAccessibleName(QStringLiteral("清除"));
    row->addWidget(m_back);
    row->addWidget(m_field, 1);
    row->addWidget(m_clear);
    column->addWidget(bar);

    auto* body = new QWidget(content);
    m_stack = new QStackedLayout(body);
    m_message = new QLabel(body);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setProperty("textRole", QStringLiteral("secondary"));
    // The bottom margin takes 120 px from the area the text is centred in, which lifts it 60 px
    // above the true middle.
    m_message->setContentsMargins(24, 0, 24, 120);
    m_results = new QListView(body);
    m_model = new InspirationResultsModel(m_results);
    m_results->setModel(m_model);
    m_results->setObjectName(QStringLiteral("searchResults"));
    m_results->setFrameShape(QFrame::NoFrame);
    m_results->setMouseTracking(true);
    // Lets the view take one row's size for all of them instead of asking for thousands. It holds
    // because sizeHint() returns the same height for every row.
    m_results->setUniformItemSizes(true);
    m_results->setItemDelegate(new ResultDelegate(m_results));
    m_results->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_stack->addWidget(m_message);
    m_stack->addWidget(m_results);
    column->addWidget(body, 1);

    connect(m_back, &QToolButton::clicked, this, &InspirationSearchPage::backRequested);
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_field->clear();
        m_field->setFocus();
    });
    // Covers typing, the clear button and setQuery() alike, as each of them changes the field's
    // text.
    connect(m_field, &QLineEdit::textChanged, this, &InspirationSearchPage::refresh);
    connect(m_results, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit picked(index.data(kIdRole).toString()); });
    connect(&state, &AppState::changed, this, &InspirationSearchPage::refresh);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &InspirationSearchPage::restyle);
    restyle();
    refresh();
}

// Refreshes through the field's textChanged signal, which Qt does not emit when the text is
// already the same.
void InspirationSearchPage::setQuery(const QString& text)
{
    m_field->setText(text);
}

void InspirationSearchPage::refresh()
{
    if (!m_state)
        return;
    const QString typed = m_field->text();
    m_clear->setVisible(!typed.isEmpty());
    QList<Inspiration> matches = InspirationTexts::matching(m_state->inspirations(), typed);
    // Has to be read before the list is moved into the model on the next line.
    const bool found = !matches.isEmpty();
    m_model->reset(std::move(matches), typed);
    // Tests the normalised query, while the clear button above goes by the raw text: a field
    // holding just spaces shows the hint and still offers to be cleared.
    if (InspirationTexts::normalizedQuery(typed).isEmpty()) {
        m_message->setText(QStringLiteral("输入关键词，搜灵感正文"));
        m_stack->setCurrentWidget(m_message);
        return;
    }
    if (!found) {
        m_message->setText(QStringLiteral("没有找到「") + typed + QStringLiteral("」相关的灵感"));
        m_stack->setCurrentWidget(m_message);
        return;
    }
    m_stack->setCurrentWidget(m_results);
}

int InspirationSearchPage::resultCount() const
{
    return m_model->rowCount();
}

// Goes through data(), so it fills the same row cache as painting does. A row out of range gives
// an invalid index and therefore an empty string.
QString InspirationSearchPage::resultTitle(int row) const
{
    return m_model->index(row, 0).data().toString();
}

void InspirationSearchPage::restyle()
{
    const AppThemeData& theme = currentTheme();
    QPixmap back(48, 48);
    back.fill(Qt::transparent);
    {
        QPainter p(&back);
        p.setRenderHint(QPainter::Antialiasing);
        AppIcons::paintArrowBack(p, QRectF(0, 0, 48, 48), theme.scheme.onSurface);
    }
    m_back->setIcon(QIcon(back));
    m_back->setIconSize(QSize(22, 22));
    m_clear->setIcon(LifeIcons::icon(LifeIcon::close, theme.scheme.onSurfaceVariant));
}

// Puts the cursor in the field on each show, so the user can type without clicking first.
void InspirationSearchPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_field->setFocus();
}

// A key pressed in a child arrives here only if that child did not accept it. Escape acts like the
// back button; the rest goes to the base class.
void InspirationSearchPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit backRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}
