/*
 * Shows a legal document as a page that reads its text when first shown. The constructor stacks
 * three views, for waiting, failure and reading, and load switches from the first to one of the
 * others. No separate result is stored: failed and documentText work it out from the loaded flag
 * and the view on top. The functions at the end choose a document, push a page for it and finish
 * when that push does.
 */
#include "legal_document_screen.h"

#include "app/page_route.h"
#include "kit/controls/busy_spinner.h"
#include "kit/pages/page_bar.h"
#include "kit/paint/skin_background.h"
#include "theme/theme_controller.h"
#include "utils/legal_links.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

constexpr int kMaxTextWidth = 760;

} // namespace

LegalDocumentScreen::LegalDocumentScreen(const QString& title, const QString& assetPath, QWidget* parent)
    : QWidget(parent), m_assetPath(assetPath)
{
    // The asset path is part of the name, so pages for different documents can be told apart.
    setObjectName(QStringLiteral("legal:") + assetPath);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    outer->addWidget(new SkinBackground(PageFlavor::today, content, this));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_bar = new PageBar(title, content);
    column->addWidget(m_bar);
    // The page does not close itself; it passes the bar's request on through its own signal.
    connect(m_bar, &PageBar::backRequested, this, &LegalDocumentScreen::backRequested);

    auto* host = new QWidget(content);
    // The order of insertion matters: waiting is 0, failure 1 and reading 2. The first view added
    // is the one shown at the start, and load picks the reading view by its index.
    m_stack = new QStackedLayout(host);
    column->addWidget(host, 1);

    auto* waiting = new QWidget(host);
    auto* centred = new QVBoxLayout(waiting);
    m_spinner = new BusySpinner(28, waiting);
    centred->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(waiting);

    m_failure = new QLabel(kLoadFailed, host);
    m_failure->setAlignment(Qt::AlignCenter);
    m_failure->setWordWrap(true);
    m_failure->setContentsMargins(24, 24, 24, 24);
    m_failure->setStyleSheet(QStringLiteral("color: %1;").arg(currentTheme().scheme.error.name()));
    m_stack->addWidget(m_failure);

    auto* reading = new QWidget(host);
    auto* row = new QHBoxLayout(reading);
    row->setContentsMargins(0, 0, 0, 0);
    m_text = new QTextEdit(reading);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setMaximumWidth(kMaxTextWidth);
    m_text->setFont(currentTheme().text.bodyMedium.font());
    m_text->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; border: none; border-radius: 0;"
                                         " padding: 12px 20px 32px 20px; }"));
    // The viewport paints a background of its own, which would otherwise cover the skin behind the
    // text.
    m_text->viewport()->setAutoFillBackground(false);
    row->addWidget(m_text, 1);
    m_stack->addWidget(reading);
}

QString LegalDocumentScreen::title() const
{
    return m_bar->title();
}

bool LegalDocumentScreen::failed() const
{
    return m_loaded && m_stack->currentWidget() == m_failure;
}

QString LegalDocumentScreen::documentText() const
{
    return m_loaded && !failed() ? m_text->toPlainText() : QString();
}

// Reading is put off until the first show, so a page that is built but not yet shown has read
// nothing and reports loaded() as false.
void LegalDocumentScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loaded once, the first time the page is drawn; redraws keep what was loaded.
    if (!m_loaded)
        load();
}

void LegalDocumentScreen::load()
{
    // Set before the read, so a failed attempt counts too: showing the page again does not retry,
    // and failed() can report the failure.
    m_loaded = true;
    const std::optional<QString> text = readLegalDocument(LegalDocument{title(), m_assetPath});
    // An empty document is treated like a missing one, so the reader gets the message and not a
    // blank page.
    if (!text || text->isEmpty()) {
        m_stack->setCurrentWidget(m_failure);
        return;
    }
    m_text->setPlainText(*text);
    QTextCursor all(m_text->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat spacing;
    spacing.setLineHeight(155, QTextBlockFormat::ProportionalHeight);
    all.mergeBlockFormat(spacing);
    // The formatting used a cursor of its own; this one is the view's, placed so that reading
    // starts at the top.
    m_text->moveCursor(QTextCursor::Start);
    m_stack->setCurrentIndex(2);
}

namespace {

// The document is taken by value because a coroutine keeps its parameters in its frame. A
// reference to a caller's temporary would dangle once the coroutine is suspended.
QCoro::Task<> openDocument(QWidget* context, LegalDocument document)
{
    co_await pushPageAndWait(context, new LegalDocumentScreen(document.title, document.assetPath));
}

} // namespace

// Not a coroutine itself: it returns the task of openDocument, and the caller awaits that one
// directly.
QCoro::Task<> openPrivacyPolicy(QWidget* context)
{
    return openDocument(context, privacyPolicyDocument());
}

QCoro::Task<> openTermsOfService(QWidget* context)
{
    return openDocument(context, termsOfServiceDocument());
}

// Despite its name this pushes a full page like the other two; title and address serve only to
// choose the document.
QCoro::Task<> showLegalLinkDialog(QWidget* context, const QString& title, const QString& address)
{
    return openDocument(context, legalDocumentForLink(title, address));
}
