#pragma once

#include "theme/skin_tokens.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

class PageBar;
class QScrollArea;
class QVBoxLayout;

// A pushed page of reading or form content: the skin background, the title bar with its back arrow and
// one scrolling column, centred and at most `maxBodyWidth` wide, padded by `padding`.
class ScrollPage : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScrollPage)
public:
    ScrollPage(const QString& title, int maxBodyWidth, const QMargins& padding, QWidget* parent = nullptr);

    PageBar* pageBar() const { return m_bar; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QWidget* body() const { return m_body; }
    QVBoxLayout* column() const { return m_column; }

signals:
    void backRequested();

protected:
    // Pages rebuilt from their state swap their whole content between these two calls. The reader's place in
    // the scroll is kept: a rebuild after an edit or a step to another period must not jump back to the top.
    QVBoxLayout* beginContent(int spacing);
    void endContent();

private:
    PageBar* m_bar;
    QScrollArea* m_scroll;
    QWidget* m_body;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_content;
    int m_keptScroll = 0;
};
