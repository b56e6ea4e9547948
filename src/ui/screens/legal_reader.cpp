/*
 * Builds a modal panel that shows a legal document as plain text, or an error label in its place.
 * The constructor reads the document, fills the column and shows the overlay last, once the
 * widgets exist. The free functions at the end choose a document, open a reader and suspend until
 * the overlay has its result.
 */
#include "legal_reader.h"

#include "theme/theme_controller.h"
#include "widgets/overlay_result.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

LegalReader::LegalReader(QWidget* context, const LegalDocument& document) : ModalOverlay(context, 0.54)
{
    // Routes the panel's events through eventFilter(), which paints its background.
    panel()->installEventFilter(this);
    auto* column = new QVBoxLayout(panel());
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(12);
    m_title = new QLabel(document.title, panel());
    m_title->setProperty("textRole", QStringLiteral("titleLarge"));
    column->addWidget(m_title);

    const std::optional<QString> text = readLegalDocument(document);
    // An empty document counts as a failed read. Exactly one of m_text and m_failure is created,
    // and bodyText() relies on that when it falls back to m_failure without a null check.
    if (text && !text->isEmpty()) {
        m_text = new QPlainTextEdit(*text, panel());
        m_text->setReadOnly(true);
        m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont font = currentTheme().text.bodyMedium.font();
        m_text->setFont(font);
        column->addWidget(m_text, 1);
    } else {
        m_failure = new QLabel(kLoadFailed, panel());
        m_failure->setAlignment(Qt::AlignCenter);
        m_failure->setWordWrap(true);
        m_failure->setContentsMargins(24, 24, 24, 24);
        m_failure->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name()));
        column->addWidget(m_failure, 1);
    }

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("关闭"), panel());
    m_close->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(m_close);
    column->addLayout(buttons);
    connect(m_close, &QPushButton::clicked, this, [this] { closeWith(true); });
    showOverlay();
}

QString LegalReader::titleText() const
{
    return m_title->text();
}

QString LegalReader::bodyText() const
{
    return m_text ? m_text->toPlainText() : m_failure->text();
}

QRect LegalReader::panelGeometry() const
{
    // Keeps 24 px free on each side between the limits: a 1000 px window gives 640, a 500 px one
    // 452. Below 288 px the floor of 240 wins, so a 200 px window gets x = -20.
    const int width = std::min(640, std::max(240, this->width() - 48));
    const int height = std::max(200, this->height() - 96);
    return QRect((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

QRect LegalReader::panelStartGeometry() const
{
    // Starts 24 px below the resting place, at the same size.
    return panelGeometry().translated(0, 24);
}

bool LegalReader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panel() && event->type() == QEvent::Paint) {
        const AppThemeData& t = currentTheme();
        QPainter p(panel());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(t.controls.dialogBackground);
        p.drawRoundedRect(QRectF(panel()->rect()), t.tokens.dialogRadius, t.tokens.dialogRadius);
        // Returning true keeps the panel's own paint handler from running over the rounded
        // background; its child widgets get their own paint events.
        return true;
    }
    return ModalOverlay::eventFilter(watched, event);
}

QCoro::Task<> showLegalLinkDialog(QWidget* context, const QString& title, const QString& address)
{
    auto* reader = new LegalReader(context, legalDocumentForLink(title, address));
    co_await overlayResult(reader);
}

QCoro::Task<> openPrivacyPolicy(QWidget* context)
{
    co_await overlayResult(new LegalReader(context, privacyPolicyDocument()));
}

QCoro::Task<> openTermsOfService(QWidget* context)
{
    co_await overlayResult(new LegalReader(context, termsOfServiceDocument()));
}
