#pragma once

#include "kit/pages/scroll_page.h"

class QPushButton;

// "关于": the app's mark, name and version, the story behind it, its five areas, the way to send
// feedback, the legal documents and the publisher's line. Static: it reads no state and needs no network.
class AboutScreen final : public ScrollPage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AboutScreen)
public:
    explicit AboutScreen(QWidget* parent = nullptr);

    QPushButton* feedbackButton() const { return m_feedback; }
    QPushButton* termsButton() const { return m_terms; }
    QPushButton* privacyButton() const { return m_privacy; }
    // The visible texts of the page, top to bottom (tests and the screenshot check read them).
    QStringList texts() const;

    static QString publisherLine();

private:
    QPushButton* m_feedback;
    QPushButton* m_terms;
    QPushButton* m_privacy;
};
