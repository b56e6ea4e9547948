#pragma once

#include <QCoroTask>
#include <QWidget>

class PageBar;
class QLabel;
class QStackedLayout;
class QTextEdit;
class BusySpinner;

// One legal document shipped with the application, as a page: its text exactly as written (Markdown
// marks included), selectable; or a failure message when the asset is missing or empty.
class LegalDocumentScreen final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LegalDocumentScreen)
public:
    static inline const QString kLoadFailed = QStringLiteral("文档加载失败，请稍后重试。");

    LegalDocumentScreen(const QString& title, const QString& assetPath, QWidget* parent = nullptr);

    QString title() const;
    QString assetPath() const { return m_assetPath; }
    bool loaded() const { return m_loaded; }
    bool failed() const;
    // The document's text once loaded; empty before and after a failure.
    QString documentText() const;
    QTextEdit* textView() const { return m_text; }
    QLabel* failureLabel() const { return m_failure; }
    PageBar* pageBar() const { return m_bar; }

signals:
    void backRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void load();

    QString m_assetPath;
    bool m_loaded = false;
    PageBar* m_bar;
    QStackedLayout* m_stack;
    BusySpinner* m_spinner;
    QLabel* m_failure;
    QTextEdit* m_text;
};

// Push the document's page over the calling page; complete when it has closed.
QCoro::Task<> openPrivacyPolicy(QWidget* context);
QCoro::Task<> openTermsOfService(QWidget* context);
// The privacy guide when the title names 隐私 or the address names privacy, else the terms of service;
// the address itself is not opened. Never fails.
QCoro::Task<> showLegalLinkDialog(QWidget* context, const QString& title, const QString& address);
