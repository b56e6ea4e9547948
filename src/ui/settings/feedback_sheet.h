#pragma once

#include <QCoroTask>
#include <QWidget>

class QLabel;

// The content of "联系与反馈": how to reach the maker, with the contact code to scan.
class FeedbackSheetBody final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FeedbackSheetBody)
public:
    static inline const QString kContactCodeAsset = QStringLiteral(":/assets/images/feedback_wechat_qr.png");
    static inline const QString kCodePending = QStringLiteral("二维码准备中…");

    // `contactCodeAsset`: the picture to show; when it cannot be loaded a stand-in box says so.
    explicit FeedbackSheetBody(const QString& contactCodeAsset = kContactCodeAsset, QWidget* parent = nullptr);

    // The contact code shown, or the stand-in text when there was no picture.
    QLabel* codeView() const { return m_code; }
    bool showsCode() const { return m_showsCode; }

private:
    QLabel* m_code;
    bool m_showsCode = false;
};

// Opens the sheet over the page holding `context`; completes when it closes.
QCoro::Task<> showFeedbackSheet(QWidget* context);
