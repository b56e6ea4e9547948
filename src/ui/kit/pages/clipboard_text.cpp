/*
 * Sends each read or write to an installed function if there is one, else to the system clipboard.
 * The two are tested separately, so installing only a reader still lets writes reach the system
 * clipboard.
 */
#include "clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

struct Installed {
    std::function<QString()> read;
    std::function<void(const QString&)> write;
};

Installed& installed()
{
    static Installed seam;
    return seam;
}

} // namespace

QString ClipboardText::read()
{
    if (installed().read)
        return installed().read();
    // Needs a running QGuiApplication, unlike the installed reader.
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

void ClipboardText::write(const QString& text)
{
    if (installed().write) {
        installed().write(text);
        return;
    }
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void ClipboardText::install(std::function<QString()> read, std::function<void(const QString&)> write)
{
    installed() = Installed{std::move(read), std::move(write)};
}
