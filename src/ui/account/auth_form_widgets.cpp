/*
 * Supplies the shared parts of the account screens: captioned fields, input filters, the SMS wait,
 * the consent row, the brand tile, the scrolling page and the coroutine that sends a code. Widgets
 * here report through signals and leave decisions to the screen that owns them. The filters listen
 * to textEdited, which setText does not emit, so writing a corrected text back cannot start them
 * again. A sent code starts the CodeCooldown, whose changed signal lets a screen redraw its button
 * through codeButtonText. Colours come from the current theme, so the consent row and the brand
 * tile also listen for theme changes.
 */
#include "auth_form_widgets.h"

#include "auth/auth_exception.h"
#include "auth/auth_log.h"
#include "auth/auth_service.h"
#include "auth/phone_number.h"
#include "kit/controls/brand_mark.h"
#include "kit/pages/app_feedback.h"
#include "settings/legal_document_screen.h"
#include "theme/app_tokens.h"
#include "theme/motion.h"
#include "theme/theme_controller.h"
#include "utils/legal_links.h"
#include "utils/timer_source.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace std::chrono_literals;

namespace {

// An outlined eye, crossed out when the text is hidden.
QIcon eyeIcon(bool crossed, const QColor& color)
{
    // 48 device pixels at a ratio of 2 give a 24 by 24 drawing area, which is why the eye is
    // centred on (12, 12). A quadratic curve reaches only halfway to its control point: with ends
    // at y 12 and control at 1.5 the upper lid peaks at 6.75, and the lower one at 17.25.
    QPixmap pixmap(48, 48);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath eye;
    eye.moveTo(2.5, 12);
    eye.quadTo(12, 1.5, 21.5, 12);
    eye.quadTo(12, 22.5, 2.5, 12);
    p.drawPath(eye);
    p.drawEllipse(QPointF(12, 12), 3.2, 3.2);
    if (crossed)
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
    return QIcon(pixmap);
}

// Keeps a button as tall as a field whenever the field is resized: a screen built before the theme's
// style sheet applies sees a smaller field than the one finally laid out.
class HeightFollower final : public QObject {
public:
    // The button is the parent, so the follower lives exactly as long as the pointer it holds. Qt
    // drops an event filter when the filter object is destroyed, so a field that outlives the
    // button is fine.
    HeightFollower(QPushButton* button, QLineEdit* field) : QObject(button), m_button(button)
    {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The filter is installed on the field alone, so the watched object is a widget and the
        // cast holds. The event is passed on, not consumed, and the field still handles its own
        // resize.
        if (event->type() == QEvent::Resize)
            m_button->setFixedHeight(static_cast<QWidget*>(watched)->height());
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton* m_button;
};

void placeCursorAtEnd(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->setCursorPosition(int(text.size()));
}

} // namespace

// The buddy and the accessible name tie the caption to the edit for keyboard and screen reader
// users; setLabelText has to renew the accessible name along with the caption.
LabeledField::LabeledField(const QString& label, const QString& hint, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(label, this)), m_edit(new QLineEdit(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_label->setProperty("textRole", QStringLiteral("labelLarge"));
    m_label->setBuddy(m_edit);
    m_edit->setPlaceholderText(hint);
    m_edit->setAccessibleName(label);
    column->addWidget(m_label);
    column->addWidget(m_edit);
}

QString LabeledField::labelText() const
{
    return m_label->text();
}

void LabeledField::setLabelText(const QString& label)
{
    m_label->setText(label);
    m_edit->setAccessibleName(label);
}

void LabeledField::makeSecret()
{
    // A second call would add a second button to the same edit, so it does nothing.
    if (m_reveal)
        return;
    m_reveal = m_edit->addAction(QIcon(), QLineEdit::TrailingPosition);
    // A press changes nothing here: the screen hears revealToggled, flips its own flag and calls
    // setSecretHidden, so that flag stays the one source of the state.
    connect(m_reveal, &QAction::triggered, this, &LabeledField::revealToggled);
    setSecretHidden(true);
}

void LabeledField::setSecretHidden(bool hidden)
{
    // The echo mode itself stores the state that secretHidden reads back. It is set even on a
    // field without a button, where only the icon and tooltip are skipped.
    m_edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (m_reveal) {
        m_reveal->setIcon(eyeIcon(hidden, currentTheme().scheme.onSurfaceVariant));
        m_reveal->setToolTip(hidden ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码"));
    }
}

bool LabeledField::secretHidden() const
{
    return m_edit->echoMode() == QLineEdit::Password;
}

// Both branches cut to 11 characters: the first when normalising changed the text, the second when
// it was already normal but too long. Typing a twelfth digit thus drops the last one and puts the
// cursor at the end, while text that needs no change keeps its cursor.
void keepPhoneNormalized(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString normalized = normalizePhone(text);
        if (normalized != text)
            placeCursorAtEnd(edit, normalized.left(11));
        else if (text.size() > 11)
            placeCursorAtEnd(edit, text.left(11));
    });
}

void keepAsciiDigits(QLineEdit* edit, int maxLength)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, maxLength](const QString& text) {
        QString digits;
        for (QChar c : text) {
            // Comparing with the ASCII range is deliberate: QChar::isDigit would also accept
            // full-width and other Unicode digits.
            if (c >= u'0' && c <= u'9')
                digits.append(c);
        }
        digits.truncate(maxLength);
        if (digits != text) {
            // The cursor is read before setText, which moves it to the end, and is then limited to
            // the new length. With a maximum of 6, "1234567" and the cursor at 7 become "123456"
            // and 6.
            const int cursor = std::min(edit->cursorPosition(), int(digits.size()));
            edit->setText(digits);
            edit->setCursorPosition(cursor);
        }
    });
}

// The timer source is held by reference and must outlive the cool-down, because the destructor may
// still cancel through it.
CodeCooldown::CodeCooldown(TimerSource* timers, QObject* parent)
    : QObject(parent), m_timers(timers ? *timers : TimerSource::qtTimers())
{
}

CodeCooldown::~CodeCooldown()
{
    // The pending callback captures this object, so it must not fire after destruction. An id of 0
    // means that no tick is pending.
    if (m_timer != 0)
        m_timers.cancel(m_timer);
}

void CodeCooldown::start()
{
    if (m_timer != 0)
        m_timers.cancel(m_timer);
    m_timer = 0;
    m_seconds = kSeconds;
    // Listeners see 60 at once, before the first second has passed. A full wait therefore emits
    // changed 61 times: once here and once for each of the 60 ticks down to 0.
    emit changed();
    scheduleTick();
}

void CodeCooldown::scheduleTick()
{
    // Each timer serves one tick, and the callback asks for the next. The id is cleared first,
    // because that timer has already fired and must not be cancelled later.
    m_timer = m_timers.start(1s, [this] {
        m_timer = 0;
        m_seconds = std::max(0, m_seconds - 1);
        // The next tick is booked before changed is emitted, so a listener that calls start() from
        // the signal finds its id and cancels it instead of leaving two chains running. At 0
        // nothing is booked and the wait ends.
        if (m_seconds > 0)
            scheduleTick();
        emit changed();
    });
}

QString codeButtonText(int cooldownSeconds)
{
    return cooldownSeconds > 0 ? QString::number(cooldownSeconds) + u's' : QStringLiteral("获取验证码");
}

ConsentCheck::ConsentCheck(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("同意用户服务协议和隐私保护指引"));
    setFixedSize(22, 22);
}

void ConsentCheck::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void ConsentCheck::paintEvent(QPaintEvent*)
{
    const ColorScheme& s = currentTheme().scheme;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 22 pixel widget leaves 3 pixels on each side, so the box is 16 by 16 and the rest is
    // room to click and for the focus circle.
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    if (!isEnabled())
        p.setOpacity(0.38);
    if (isChecked()) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.primary);
        p.drawRoundedRect(box, 3, 3);
        p.setPen(QPen(s.onPrimary, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        // The points are fractions of the box, so the tick follows its size: for the 16 pixel box
        // at (3, 3) it starts at about (6.5, 11.3).
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.80, box.top() + box.height() * 0.30);
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
        return;
    }
    const double border = 2;
    p.setPen(QPen(m_highlighted ? s.error : s.onSurfaceVariant, border));
    p.setBrush(Qt::NoBrush);
    // A pen is centred on its outline, so half of the 2 pixel border would fall outside the box;
    // the inset of 1 keeps the whole stroke within it.
    p.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), 2, 2);
    if (hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(s.primary, 0.12));
        p.drawEllipse(QRectF(rect()));
    }
}

LegalConsent::LegalConsent(QWidget* parent)
    : QWidget(parent), m_check(new ConsentCheck(this)), m_lead(new QLabel(QStringLiteral("我已阅读并同意"), this)),
      m_terms(new QPushButton(QStringLiteral("《用户服务协议》"), this)), m_and(new QLabel(QStringLiteral("和"), this)),
      m_privacy(new QPushButton(QStringLiteral("《隐私保护指引》"), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_check);
    row->addSpacing(6);
    row->addWidget(m_lead);
    row->addWidget(m_terms);
    row->addWidget(m_and);
    row->addWidget(m_privacy);
    row->addStretch(1);
    setCursor(Qt::PointingHandCursor);
    for (QPushButton* link : {m_terms, m_privacy}) {
        link->setCursor(Qt::PointingHandCursor);
        link->setFlat(true);
    }
    // Listening to toggled covers a click on the box, a tap on the row and setAccepted alike, so
    // each way of accepting clears the error colour.
    connect(m_check, &QAbstractButton::toggled, this, [this](bool on) {
        if (on)
            setHighlighted(false);
    });
    connect(m_terms, &QPushButton::clicked, this, [this] { emit linkActivated(Document::terms); });
    connect(m_privacy, &QPushButton::clicked, this, [this] { emit linkActivated(Document::privacy); });
    connect(&ThemeController::instance(), &ThemeController::changed, this, &LegalConsent::restyle);
    restyle();
}

bool LegalConsent::accepted() const
{
    return m_check->isChecked();
}

void LegalConsent::setAccepted(bool accepted)
{
    m_check->setChecked(accepted);
}

void LegalConsent::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    // The box paints its own border while the labels and links take style sheets, so both have to
    // be told.
    m_highlighted = highlighted;
    m_check->setHighlighted(highlighted);
    restyle();
}

void LegalConsent::mouseReleaseEvent(QMouseEvent* event)
{
    // The labels ignore mouse events, so a release over them arrives here, while the box and the
    // links consume their own. Checking the position lets the user cancel by dragging off the row
    // before letting go.
    if (event->button() == Qt::LeftButton && isEnabled() && rect().contains(event->position().toPoint())) {
        m_check->toggle();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void LegalConsent::changeEvent(QEvent* event)
{
    // The colours are written into style sheets with the disabled opacity already in them, so a
    // change of the enabled state has to rebuild them. The box needs no such step, as it looks at
    // isEnabled when painting.
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        restyle();
}

void LegalConsent::restyle()
{
    const ColorScheme& s = currentTheme().scheme;
    const QColor text = m_highlighted ? s.error : s.onSurfaceVariant;
    const QColor link = m_highlighted ? s.error : s.primary;
    const double alpha = isEnabled() ? 1.0 : 0.38;
    const QString size = QStringLiteral("13px");
    const QString plain =
        QStringLiteral("color: %1; font-size: %2;").arg(styleSheetColor(withAlpha(text, alpha)), size);
    m_lead->setStyleSheet(plain);
    m_and->setStyleSheet(plain);
    const QString linkStyle =
        QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; color: %1; font-size: %2;"
                       " font-weight: 700; text-decoration: underline; }")
            .arg(styleSheetColor(withAlpha(link, alpha)), size);
    m_terms->setStyleSheet(linkStyle);
    m_privacy->setStyleSheet(linkStyle);
}

void openConsentDocument(QWidget* context, LegalConsent::Document document)
{
    if (document == LegalConsent::Document::terms)
        showLegalLinkDialog(context, QStringLiteral("用户服务协议"), QStringLiteral("/legal/terms.html"));
    else
        showLegalLinkDialog(context, QStringLiteral("隐私保护指引"), QStringLiteral("/legal/privacy.html"));
}

void matchFieldHeight(QPushButton* button, QLineEdit* field)
{
    button->setProperty("size", QStringLiteral("compact"));
    button->setMinimumWidth(112);
    // Polishing applies the style first, so the size hint already counts the style's padding and
    // font. This gives the starting height; the follower corrects it at each later resize of the
    // field.
    field->ensurePolished();
    button->setFixedHeight(field->sizeHint().height());
    // Not a leak: the button owns the follower.
    new HeightFollower(button, field);
}

void dropKeyboardFocus()
{
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
}

QString failureForLog(const std::exception_ptr& failure)
{
    // An exception_ptr can be read only by rethrowing it. A null pointer skips the throw, and a
    // type not derived from std::exception is swallowed, so both end at the fixed words below.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

BrandTile::BrandTile(int size, QWidget* parent) : QWidget(parent)
{
    setFixedSize(size, size);
    auto* mark = new BrandMark(size * 0.56, this);
    connect(&ThemeController::instance(), &ThemeController::changed, this, [this, mark] {
        mark->setColor(currentTheme().scheme.onPrimary);
        update();
    });
    mark->setColor(currentTheme().scheme.onPrimary);
    // The mark has no layout, so it is centred by hand: half of the space left over goes before it
    // on each axis. The tile size is fixed, so once is enough.
    mark->move((size - mark->width()) / 2, (size - mark->height()) / 2);
}

void BrandTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(currentTheme().scheme.primary);
    p.drawRoundedRect(QRectF(rect()), width() * 0.28, width() * 0.28);
}

// The column is reparented into the scroll area's body, which then owns it. The scroll area is
// only a child of the page; the caller must still put the returned widget into a layout.
QWidget* centeredScrollPage(QWidget* page, QWidget* column, int maxWidth)
{
    auto* scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setAutoFillBackground(false);
    auto* vertical = new QVBoxLayout(body);
    vertical->setContentsMargins(24, kAccountPageMargin, 24, kAccountPageMargin);
    // Equal stretches above and below centre the column. When it is taller than the view they
    // shrink to nothing, and the page scrolls from the top margin.
    vertical->addStretch(1);
    auto* horizontal = new QHBoxLayout();
    horizontal->addStretch(1);
    column->setParent(body);
    column->setMaximumWidth(maxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // A stretch of 100 against 1 on each side gives the column nearly all the width until it
    // reaches maxWidth; the side stretches then share the rest equally and centre it.
    horizontal->addWidget(column, 100);
    horizontal->addStretch(1);
    vertical->addLayout(horizontal);
    vertical->addStretch(1);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

QString takeNormalizedPhone(QLineEdit* edit)
{
    const QString typed = edit->text();
    const QString phone = normalizePhone(typed);
    // Writing only on a difference keeps the cursor in place when the number is already normal.
    // The result is not checked for length or validity, so callers do that themselves.
    if (phone != typed) {
        edit->setText(phone);
        edit->setCursorPosition(int(phone.size()));
    }
    return phone;
}

QCoro::Task<> sendCodeAndReport(QWidget* screen, AuthService& auth, QString phone, CodeCooldown* cooldown,
                                std::function<void()> resend)
{
    // The screen and the cool-down may be destroyed while the request is under way, so both are
    // checked after the await. The phone is taken by value and lives in the coroutine; auth is a
    // reference and must outlive the request.
    QPointer<QWidget> self(screen);
    QPointer<CodeCooldown> timer(cooldown);
    try {
        co_await auth.sendSmsCode(phone);
        if (self) {
            showSuccessBar(self, QStringLiteral("验证码已发送，请注意查收短信"));
            if (timer)
                timer->start();
        }
    } catch (const AuthException& error) {
        // An AuthException carries text fit to show and gets no resend action. Other failures get
        // a general sentence, the cause and the resend callback. No exception leaves this
        // coroutine, so the caller's code after its await still runs.
        if (self)
            showErrorBar(self, error.message());
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        qCDebug(lcAuth) << "发送验证码失败：" << failureForLog(failure);
        if (self)
            showErrorBar(self, QStringLiteral("验证码没有发出去"), failure, std::move(resend));
    }
}
