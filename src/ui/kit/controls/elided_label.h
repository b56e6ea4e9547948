#pragma once

#include <QLabel>

// A label that shows its text in at most `maxLines` lines of its current width, the last line ending in
// "…" when the text does not fit. It takes the width its layout gives it rather than asking for the
// text's.
class ElidedLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ElidedLabel)
public:
    explicit ElidedLabel(int maxLines = 1, QWidget* parent = nullptr);

    const QString& fullText() const { return m_full; }
    void setFullText(const QString& text);
    // How many characters of the full text the last cut laid out: no more than its lines can show.
    qsizetype measuredChars() const { return m_measured; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_full;
    int m_maxLines;
    int m_elidedWidth = -1; // the width the shown text was cut for; -1 after a change of text or font
    qsizetype m_measured = 0;
};
