#pragma once

#include "utils/legal_links.h"
#include "widgets/modal_overlay.h"

#include <QCoroTask>

class QPlainTextEdit;
class QLabel;
class QPushButton;

// A reader for one legal document shipped with the application, over the window: the title, the text as
// written (selectable, not rendered) and a close button.
class LegalReader final : public ModalOverlay {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LegalReader)
public:
    static inline const QString kLoadFailed = QStringLiteral("文档加载失败，请稍后重试。");

    LegalReader(QWidget* context, const LegalDocument& document);

    QString titleText() const;
    // The document's text, or the failure message when it could not be read.
    QString bodyText() const;
    QPushButton* closeButton() const { return m_close; }

protected:
    QRect panelGeometry() const override;
    QRect panelStartGeometry() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_failure = nullptr;
    QPushButton* m_close = nullptr;
};

// Opens the in-app reader on the privacy guide when the title names 隐私 or the address names privacy,
// else on the terms of service; the address itself is not opened. Completes when the reader closes.
QCoro::Task<> showLegalLinkDialog(QWidget* context, const QString& title, const QString& address);

// The in-app privacy guide and terms of service, each in the reader; complete when it closes.
QCoro::Task<> openPrivacyPolicy(QWidget* context);
QCoro::Task<> openTermsOfService(QWidget* context);
