#include "length_limit.h"

#include "kit/pages/app_feedback.h"
#include "kit/pages/feedback_host.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <memory>

namespace {

QString lengthLimitText(int max)
{
    return QStringLiteral("最多 %1 个字").arg(max);
}

} // namespace

void showLengthLimit(QWidget* field, int max)
{
    QWidget* window = field->window();
    const QString text = lengthLimitText(max);
    // Holding a key down at the limit refuses every repeat: one bar says it.
    if (FeedbackBar* shown = FeedbackHost::of(window)->currentBar(); shown && shown->messageText() == text)
        return;
    showInfoBar(window, text);
}

void tellLengthLimit(QLineEdit* field, int max)
{
    QObject::connect(field, &QLineEdit::inputRejected, field, [field, max] { showLengthLimit(field, max); });
}

void limitTextArea(QPlainTextEdit* area, int max)
{
    auto previous = std::make_shared<QString>(area->toPlainText());
    auto limiting = std::make_shared<bool>(false);
    QObject::connect(area, &QPlainTextEdit::textChanged, area, [area, max, previous, limiting] {
        if (*limiting)
            return;
        const QString text = area->toPlainText();
        if (text.size() > max) {
            *limiting = true;
            const QString kept = previous->size() >= max ? *previous : text.left(max);
            area->setPlainText(kept);
            area->moveCursor(QTextCursor::End);
            *limiting = false;
            showLengthLimit(area, max);
        }
        *previous = area->toPlainText();
    });
}
