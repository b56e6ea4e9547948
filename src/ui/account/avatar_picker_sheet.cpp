/*
 * Shows a grid of avatar cells in a sheet and sends the chosen one, or an uploaded picture, to the
 * account service. A tap on a cell other than the upload one changes only the pending choice, and
 * a refresh then derives every cell's look from that choice and the busy flag. Saving compares the
 * choice with the user's current avatar and makes a request only if they differ. The two requests
 * run as coroutines that can outlast the sheet, so after each wait they reach the body and the
 * page for message bars through guarded pointers. Success closes the sheet, while a failure leaves
 * it open and usable again.
 */
#include "avatar_picker_sheet.h"

#include "account/image_picker.h"
#include "auth/auth_exception.h"
#include "auth/auth_log.h"
#include "auth/auth_service.h"
#include "auth_form_widgets.h"
#include "config/avatar_presets.h"
#include "kit/controls/user_avatar.h"
#include "kit/icons/account_icons.h"
#include "kit/pages/app_feedback.h"
#include "kit/sheets/app_sheet.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"

#include <QGridLayout>
#include <algorithm>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr double kAvatarRadius = 24;
constexpr int kLabelPx = 10;
constexpr int kMaxGridWidth = 420;

// Maps a missing id to the empty string, so that missing, empty and blank ids all compare as "no
// preset".
QString trimmedOf(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

// The upload cell's look without a picture: an add-photo icon on the highest surface colour.
class AddPhotoCircle final : public QWidget {
public:
    explicit AddPhotoCircle(QWidget* parent = nullptr) : QWidget(parent)
    {
        setFixedSize(int(kAvatarRadius * 2), int(kAvatarRadius * 2));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ColorScheme& s = currentTheme().scheme;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.surfaceContainerHighest);
        p.drawEllipse(QRectF(rect()));
        // The 22 px icon is centred in the 48 px circle: (48 - 22) / 2 = 13. A new radius needs
        // new numbers here.
        AccountIcons::paint(p, AccountIcon::addPhoto, QRectF(13, 13, 22, 22), s.onSurfaceVariant);
    }
};

} // namespace

AvatarPickTile::AvatarPickTile(QWidget* avatar, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_avatar(avatar)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // The tile takes ownership of the avatar, which callers create without a parent.
    avatar->setParent(this);
    // Presses on the picture have to reach the button underneath, or only the rim and the label of
    // the cell would react.
    avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Each cell is 0.82 times as wide as it is tall.
    setFixedSize(82, 100);
}

QSize AvatarPickTile::sizeHint() const
{
    return {82, 100};
}

// The selected flag changes at once and only the look lags behind it, so `selected()` is right
// even during the animation. Repeating the same value returns early and starts no second
// animation.
void AvatarPickTile::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    const double target = selected ? 1.0 : 0.0;
    // A tile that is not on screen jumps to its final look. This covers the refresh in the body's
    // constructor, so the sheet opens with the current choice already framed.
    if (motion::reduceMotion() || !isVisible()) {
        m_look = target;
        update();
        return;
    }
    auto* turn = new QVariantAnimation(this);
    turn->setStartValue(m_look);
    turn->setEndValue(target);
    turn->setDuration(160);
    connect(turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_look = value.toDouble();
        update();
    });
    turn->start(QAbstractAnimation::DeleteWhenStopped);
}

// Centres the avatar and its label as one block. With a 48 px avatar the block is 48 + 2 + 16 = 66
// high, so in a cell of 82 x 100 the avatar lands at x = 17, y = 17. The label itself is drawn by
// paintEvent, which derives its place from the avatar's.
void AvatarPickTile::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    const int labelHeight = kLabelPx + 6;
    const int block = m_avatar->height() + 2 + labelHeight;
    m_avatar->move((width() - m_avatar->width()) / 2, (height() - block) / 2);
}

void AvatarPickTile::paintEvent(QPaintEvent*)
{
    const AppThemeData& t = currentTheme();
    const ColorScheme& s = t.scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame grows from 1 to 2.2 px with the look. The rectangle is inset by half of that,
    // because a pen draws centred on its path and the outer half would otherwise be cut off at the
    // widget's edge.
    const double border = 1 + 1.2 * m_look;
    const QRectF frame = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    const QColor plainBorder = s.outlineVariant.isValid() ? s.outlineVariant : s.onSurface;
    p.setPen(QPen(lerpColor(plainBorder, s.primary, m_look), border));
    p.setBrush(withAlpha(s.primary, 0.08 * m_look));
    p.drawRoundedRect(frame, 14, 14);
    // Set after the frame is drawn, so a disabled tile fades only its label here. The avatar is a
    // child widget and paints itself.
    if (!isEnabled())
        p.setOpacity(0.5);
    QFont font = t.text.labelSmall.font();
    font.setPixelSize(kLabelPx);
    p.setFont(font);
    p.setPen(lerpColor(s.onSurfaceVariant, s.primary, m_look));
    // QRect::bottom() is one less than the real lower edge, so 3 here gives the 2 px gap that
    // resizeEvent reserved: 17 + 48 - 1 + 3 = 67.
    const int top = m_avatar->geometry().bottom() + 3;
    const QRect textBox(4, top, width() - 8, kLabelPx + 6);
    p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop,
               QFontMetrics(font).elidedText(text(), Qt::ElideRight, textBox.width()));
}

// The pending choice starts as the user's present avatar, so saving without a tap counts as no
// change. The user is copied and stays the fixed reference for that comparison while the sheet is
// open.
AvatarPickerBody::AvatarPickerBody(AuthService& auth, const AuthUser& user, QWidget* barHost, QWidget* parent)
    : QWidget(parent), m_auth(auth), m_user(user), m_barHost(barHost), m_pending(user.avatar),
      m_hasPicture(user.avatarUrl && !user.avatarUrl->isEmpty())
{
    setObjectName(QStringLiteral("avatarPicker"));
    const AppThemeData& t = currentTheme();
    auto* column = new QVBoxLayout(this);
    // The editor sheets' margins: the title keeps clear of the sheet's rounded top edge.
    column->setContentsMargins(24, 20, 24, 24);
    column->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("选择头像"), this);
    title->setObjectName(QStringLiteral("avatarPickerTitle"));
    title->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(title);
    auto* hint = new QLabel(QStringLiteral("上传自己的图片，或从内置图库挑一个，会展示给结伴打卡的伙伴。"), this);
    hint->setWordWrap(true);
    QFont hintFont = hint->font();
    hintFont.setPixelSize(13);
    hint->setFont(hintFont);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(t.scheme.onSurfaceVariant.name()));
    column->addWidget(hint);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    const QString label = user.label();
    QWidget* uploadLook = m_hasPicture
                              ? static_cast<QWidget*>(new UserAvatar({label, user.avatar, user.avatarUrl}, kAvatarRadius))
                              : new AddPhotoCircle();
    // The order of appending is a contract: upload at 0, default at 1, then the presets in their
    // own order. Both tap() and refresh() turn a tile index into a preset index by subtracting 2.
    m_tiles.append(new AvatarPickTile(uploadLook, m_hasPicture ? QStringLiteral("换一张") : QStringLiteral("上传图片")));
    m_tiles.append(new AvatarPickTile(new UserAvatar({label, std::nullopt, std::nullopt}, kAvatarRadius),
                                      QStringLiteral("默认")));
    for (const AvatarPreset& preset : AvatarPresets::all())
        m_tiles.append(
            new AvatarPickTile(new UserAvatar({label, preset.id, std::nullopt}, kAvatarRadius), preset.label));
    for (int i = 0; i < m_tiles.size(); ++i) {
        // Four cells to a row: tile 5 goes to row 1, column 1.
        grid->addWidget(m_tiles.at(i), i / 4, i % 4);
        connect(m_tiles.at(i), &QAbstractButton::clicked, this, [this, i] { tap(i); });
    }
    // Cells of a phone's size: four to a row of at most this width, centred in the wider sheet.
    auto* gridHost = new QWidget();
    gridHost->setLayout(grid);
    grid->setContentsMargins(0, 0, 0, 0);
    gridHost->setMaximumWidth(kMaxGridWidth);
    // The grid scrolls on its own so that "保存" stays in sight under it.
    m_gridScroll = new QScrollArea(this);
    m_gridScroll->setObjectName(QStringLiteral("avatarGrid"));
    m_gridScroll->setFrameShape(QFrame::NoFrame);
    m_gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the grid follow the viewport's width up to its maximum; beyond that the alignment below
    // centres it.
    m_gridScroll->setWidgetResizable(true);
    m_gridScroll->setAlignment(Qt::AlignHCenter);
    m_gridScroll->viewport()->setAutoFillBackground(false);
    m_gridScroll->setWidget(gridHost);
    // Has to follow setWidget(), which turns background filling on for the widget it is given.
    gridHost->setAutoFillBackground(false);
    column->addWidget(m_gridScroll);
    m_save = new BusyButton(QStringLiteral("保存"), this);
    column->addSpacing(8);
    column->addWidget(m_save);
    // The returned task is dropped on purpose: the coroutine has already started and runs on
    // without its handle.
    connect(m_save, &QPushButton::clicked, this, [this] { (void)save(); });
    refresh();
}

// The grid's height is fixed here and not in the constructor, because the window it depends on is
// known only once the body sits in the sheet.
void AvatarPickerBody::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The sheet may take 78 % of the window; the title (set further from the sheet's edge), hint and button
    // need about this much of it, with a little to spare: short of it, the whole sheet scrolls by a pixel
    // beside the grid's own scroll bar.
    constexpr int kAroundGrid = 180;
    const int whole = m_gridScroll->widget()->sizeHint().height();
    // A window 800 high gives 624 - 180 = 444 for the grid. Small windows keep at least 120, and
    // the grid never gets more than its full height. std::clamp needs that height to be 120 or
    // more, which two rows (100 + 10 + 100) already meet.
    m_gridScroll->setFixedHeight(std::clamp(int(window()->height() * 0.78) - kAroundGrid, 120, whole));
}

void AvatarPickerBody::tap(int index)
{
    if (m_busy || index < 0 || index >= m_tiles.size())
        return;
    if (index == 0) {
        (void)pickAndUpload();
        return;
    }
    // Tile 5 stands for preset 3. The default cell stores no id at all rather than an empty one.
    m_pending = index == 1 ? std::nullopt : std::optional(AvatarPresets::all().at(index - 2).id);
    refresh();
}

// The one place that sets the state of the tiles and the save button. Call it after any change to
// the pending choice or the busy flag.
void AvatarPickerBody::refresh()
{
    const QString pending = trimmedOf(m_pending);
    m_tiles.at(0)->setSelected(m_hasPicture && m_pending == m_user.avatar);
    // A blank id counts as the default too, and the loop below then leaves every preset unmarked.
    m_tiles.at(1)->setSelected(pending.isEmpty());
    const QList<AvatarPreset>& presets = AvatarPresets::all();
    for (int i = 0; i < presets.size(); ++i)
        m_tiles.at(i + 2)->setSelected(!pending.isEmpty() && pending == presets.at(i).id);
    for (AvatarPickTile* tile : m_tiles)
        tile->setEnabled(!m_busy);
    m_save->setBusy(m_busy);
    m_save->setEnabled(!m_busy);
}

void AvatarPickerBody::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

QCoro::Task<> AvatarPickerBody::save()
{
    if (m_busy)
        co_return;
    const QString selection = trimmedOf(m_pending);
    const QString current = trimmedOf(m_user.avatar);
    // Both sides are trimmed, so going from no id to a blank one is no change. Picking the default
    // counts only if a preset was set before.
    const bool changed = selection.isEmpty() ? !current.isEmpty() : selection != current;
    if (!changed) {
        emit closeRequested();
        co_return;
    }
    // Set before the wait, so that further taps and a second save are turned away until the answer
    // comes.
    setBusy(true);
    // The sheet can be closed while the request is under way, which would leave `this` dangling.
    // Whatever is used after the wait is therefore held in the coroutine's own locals.
    const QPointer<AvatarPickerBody> self(this);
    const QPointer<QWidget> bars = m_barHost;
    AuthService& auth = m_auth;
    // The default avatar is sent as no value, never as an empty string.
    const std::optional<QString> sent = selection.isEmpty() ? std::nullopt : std::optional(selection);
    try {
        co_await auth.updateAvatar(sent);
        if (self)
            emit self->closeRequested();
        if (bars)
            showSuccessBar(bars, QStringLiteral("头像已更新"));
    } catch (const AuthException& error) {
        // An AuthException carries text fit for the user, so it is shown as it is. Other failures
        // get a fixed sentence, with the exception passed along to the bar.
        if (bars)
            showErrorBar(bars, error.message());
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCDebug(lcAuth) << "修改头像失败：" << failureForLog(failure);
        if (bars)
            showErrorBar(bars, QStringLiteral("头像没有改成功"), failure);
    }
    // Also reached after success, when the closing sheet may or may not have deleted the body yet.
    if (self)
        self->setBusy(false);
}

QCoro::Task<> AvatarPickerBody::pickAndUpload()
{
    if (m_busy)
        co_return;
    const QPointer<AvatarPickerBody> self(this);
    const QPointer<QWidget> bars = m_barHost;
    std::optional<PickedImage> picked;
    try {
        QCoro::Task<std::optional<PickedImage>> picking = pickImage(this, QSize(1024, 1024), 88);
        picked = co_await picking;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCDebug(lcAuth) << "选择图片失败：" << failureForLog(failure);
        if (bars)
            showErrorBar(bars, QStringLiteral("无法打开相册"), failure);
        co_return;
    }
    // Cancelling is not an error and shows no bar. If the sheet went away while the user was
    // choosing, the picture is dropped without an upload.
    if (!picked || !self)
        co_return;
    // Checks the encoded JPEG, not the file the user chose. Exactly 2097152 bytes still pass.
    if (picked->bytes.size() > kMaxUploadBytes) {
        if (bars)
            showErrorBar(bars, kTooLarge);
        co_return;
    }
    // From here on the body is reached through `self`, since the wait for the picker has already
    // given it a chance to go.
    self->setBusy(true);
    AuthService& auth = self->m_auth;
    try {
        co_await auth.uploadAvatar(picked->bytes, picked->fileName);
        if (self)
            emit self->closeRequested();
        if (bars)
            showSuccessBar(bars, QStringLiteral("头像已更新"));
    } catch (const AuthException& error) {
        if (bars)
            showErrorBar(bars, error.message());
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCDebug(lcAuth) << "上传头像失败：" << failureForLog(failure);
        if (bars)
            showErrorBar(bars, QStringLiteral("头像没有改成功"), failure);
    }
    if (self)
        self->setBusy(false);
}

// The user is taken by value, so the coroutine keeps its own copy while the sheet is open. The
// service is only referenced and has to outlive the sheet and its requests.
QCoro::Task<> showAvatarPickerSheet(QWidget* page, AuthService& auth, AuthUser user)
{
    const QPointer<QWidget> host(page);
    // Named: g++ 12 destroys a temporary lambda inside a co_await expression twice.
    const AppSheet::Builder build = [&auth, user, host](AppSheet& sheet) {
        auto* body = new AvatarPickerBody(auth, user, host);
        // Ends the sheet from inside, which in turn lets the wait below finish.
        QObject::connect(body, &AvatarPickerBody::closeRequested, &sheet, [&sheet] { sheet.closeWith(true); });
        return body;
    };
    co_await showAppEditorSheet(page, build, 0.78);
}
