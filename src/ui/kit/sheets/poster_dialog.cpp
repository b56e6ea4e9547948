/*
 * Shows a poster card above a close and a save button, in a scroll area that fills the overlay's
 * panel. The constructor takes over the card, builds everything and shows the dialog at once. A
 * click on save starts _share(), which switches the buttons to their busy state, awaits the save
 * that fits the dialog's kind and switches them back if the dialog is still open. The dialog may
 * be closed or destroyed during that wait, so the code after it goes through a guarded pointer.
 */
#include "poster_dialog.h"

#include "kit/controls/busy_spinner.h"
#include "kit/icons/app_icons.h"
#include "kit/paint/poster_parts.h"
#include "theme/theme_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kInset = 20;
constexpr int kIconSizePosterDialog = 18;
// QPushButton's gap between its icon and its label.
constexpr int kIconGapPosterDialog = 4;

// Paints the share icon at 18, 36 and 54 px, so QIcon has a sharp pixmap for scale factors 1 to 3.
// The blank variant has the same sizes but is transparent: it keeps the icon's place in the
// button, so the label does not shift while the spinner covers that spot.
QIcon iconPainted(const QColor& color, bool blank)
{
    QIcon icon;
    for (int scale : {1, 2, 3}) {
        QPixmap pm(kIconSizePosterDialog * scale, kIconSizePosterDialog * scale);
        pm.fill(Qt::transparent);
        if (!blank) {
            QPainter p(&pm);
            AppIcons::paintShare(p, QRectF(0, 0, pm.width(), pm.height()), color);
        }
        icon.addPixmap(pm);
    }
    return icon;
}

QString closeButtonSheet()
{
    const double radius = currentTheme().buttonRadius(46);
    return QStringLiteral(
               "QPushButton { background: transparent; color: #ffffff; border: 1px solid rgba(255,255,255,179);"
               " border-radius: %1px; padding: 13px 22px; font-size: 14px; font-weight: 500; }\n"
               "QPushButton:hover { background: rgba(255,255,255,20); }\n"
               "QPushButton:disabled { color: rgba(255,255,255,97); border-color: rgba(255,255,255,61); }")
        .arg(radius);
}

} // namespace

PosterDialogFrame::PosterDialogFrame(QWidget* context, QWidget* card, QString baseName, SaveKind kind)
    : ModalOverlay(context, 0.6), m_card(card), m_baseName(std::move(baseName)), m_kind(kind)
{
    m_posterKey.attach(card);
    // The scroll area is in no layout; eventFilter() resizes it along with the panel.
    m_scroll = new QScrollArea(panel());
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content stretches to the viewport's width, which lets the card and the buttons centre
    // themselves in it.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_content = new QWidget();
    m_content->setObjectName(QStringLiteral("posterContent"));
    // The selector names this one object, because a style sheet without it would pass the
    // transparent background on to the card and the buttons.
    m_content->setStyleSheet(QStringLiteral("#posterContent { background: transparent; }"));
    m_scroll->viewport()->setObjectName(QStringLiteral("posterViewport"));
    m_scroll->viewport()->setStyleSheet(QStringLiteral("#posterViewport { background: transparent; }"));
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The layout makes the card a child of m_content, so the card is destroyed with the dialog.
    column->addWidget(card, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("关闭"), m_content);
    m_close->setStyleSheet(closeButtonSheet());
    m_close->setCursor(Qt::PointingHandCursor);
    m_save = new QPushButton(QStringLiteral("保存海报"), m_content);
    m_save->setIconSize(QSize(kIconSizePosterDialog, kIconSizePosterDialog));
    m_save->setIcon(iconPainted(currentTheme().scheme.onPrimary, false));
    m_save->setCursor(Qt::PointingHandCursor);
    // The spinner is placed by hand, so it has to be moved whenever the button changes size.
    m_save->installEventFilter(this);
    m_spinner = new BusySpinner(kIconSizePosterDialog, m_save);
    m_spinner->hide();
    buttons->addWidget(m_close);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    column->addLayout(buttons);
    m_scroll->setWidget(m_content);

    connect(m_close, &QPushButton::clicked, this, &ModalOverlay::dismiss);
    // A QCoro task starts running when called and goes on after its handle is dropped, so the
    // click need not keep it.
    connect(m_save, &QPushButton::clicked, this, [this] { (void)_share(); });
    // This must stay last, since it measures m_content and m_scroll. Virtual calls made from a
    // constructor stop at this class, so a subclass's own panelGeometry() would not be used for
    // this first placement.
    showOverlay();
}

// Fits the panel to the content within the inset area and centres it. A 1000 x 600 window leaves
// 960 x 560: content of 400 x 500 sits at (300, 50) in full size, while content 700 high is cut to
// 560 and scrolls.
QRect PosterDialogFrame::panelGeometry() const
{
    const QRect room = rect().adjusted(kInset, kInset, -kInset, -kInset);
    const QSize content = m_content->sizeHint();
    const bool scrolls = content.height() > room.height();
    // A vertical scroll bar takes its width from the viewport, and with horizontal scrolling off
    // the card's edge would be out of reach, so the panel grows by that much.
    const int scrollBar = scrolls ? m_scroll->verticalScrollBar()->sizeHint().width() : 0;
    // A window narrower than the two insets leaves negative room, which becomes 0 here.
    const int width = std::max(0, std::min(room.width(), content.width() + scrollBar));
    const int height = std::max(0, std::min(room.height(), content.height()));
    return QRect(room.left() + (room.width() - width) / 2, room.top() + (room.height() - height) / 2, width, height);
}

bool PosterDialogFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_save && event->type() == QEvent::Resize)
        placeSpinner();
    if (watched == panel() && event->type() == QEvent::Resize)
        m_scroll->resize(panel()->size());
    // Both cases above go on to the base class, which still needs the panel's and the window's
    // events.
    return ModalOverlay::eventFilter(watched, event);
}

void PosterDialogFrame::placeSpinner()
{
    // Where the style draws the icon: icon, gap and label centred together.
    const int label = m_save->fontMetrics().horizontalAdvance(m_save->text());
    // With a button 140 wide and a label of 56, the group takes 18 + 4 + 56 = 78 px, so the
    // spinner starts at (140 - 78) / 2 = 31.
    const int left = (m_save->width() - (kIconSizePosterDialog + kIconGapPosterDialog + label)) / 2;
    m_spinner->move(std::max(0, left), (m_save->height() - kIconSizePosterDialog) / 2);
}

void PosterDialogFrame::setSaving(bool saving)
{
    m_saving = saving;
    // This blocks only the button; Esc and a press on the scrim still dismiss the dialog during a
    // save.
    m_close->setEnabled(!saving);
    m_save->setEnabled(!saving);
    m_save->setIcon(iconPainted(currentTheme().scheme.onPrimary, saving));
    placeSpinner();
    m_spinner->setVisible(saving);
}

QCoro::Task<void> PosterDialogFrame::_share()
{
    // The flag is set before the first wait, so a second call during a save returns here.
    if (m_saving)
        co_return;
    setSaving(true);
    // The dialog can be deleted while the save is awaited. The key and the name are copied into
    // the coroutine for the same reason, so they outlive the members.
    const QPointer<PosterDialogFrame> self(this);
    const PosterBoundaryKey key = m_posterKey;
    const QString baseName = m_baseName;
    QCoro::Task<void> saving = m_kind == SaveKind::report ? sharePosterImage(this, key, baseName)
                                                          : saveCheckinPosterImage(this, key, baseName);
    co_await saving;
    // A closed dialog exists for a moment until its deferred deletion, so being alive is not
    // enough; its buttons are restored only while it is still open.
    if (self && !self->isFinished())
        self->setSaving(false);
}
