#pragma once

#include "fake_clock.h"
#include "kit/pages/app_feedback.h"
#include "kit/pages/feedback_bar.h"
#include "kit/pages/feedback_host.h"
#include "kit/sheets/poster_dialog.h"
#include "theme/motion.h"
#include "utils/error_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

inline void settle()
{
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// A shown window on the fake clock (Monday 10 March 2025, 21:15) and a home of its own whose
// user-dirs.dirs names the Downloads and documents folders (Chinese names, as on a Chinese desktop).
struct PosterRig {
    QTemporaryDir root;
    QString downloads;
    QString documents;
    FakeClock clock{FakeClock::at(2025, 3, 10, 21, 15)};
    std::unique_ptr<QWidget> window;

    PosterRig() : m_home(qgetenv("HOME")), m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        motion::setReduceMotion(true);
        setErrorTextProvider([](const std::exception_ptr& e) { return friendlyError(e); });
        qputenv("HOME", QFile::encodeName(root.filePath(QStringLiteral("home"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        QDir().mkpath(root.filePath(QStringLiteral("home")));
        downloads = root.filePath(QStringLiteral("下载"));
        documents = root.filePath(QStringLiteral("文档"));
        QDir().mkpath(downloads);
        QDir().mkpath(documents);
        setFolders(downloads, documents);
        window = std::make_unique<QWidget>();
        window->resize(900, 1000);
        window->show();
        settle();
    }
    ~PosterRig()
    {
        window.reset();
        settle();
        qputenv("HOME", m_home);
        if (m_config.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_config);
        setErrorTextProvider({});
    }
    PosterRig(const PosterRig&) = delete;
    PosterRig& operator=(const PosterRig&) = delete;

    // What the desktop reports; an empty text leaves the entry out.
    void setFolders(const QString& download, const QString& docs) const
    {
        QDir().mkpath(root.filePath(QStringLiteral("config")));
        QFile file(root.filePath(QStringLiteral("config/user-dirs.dirs")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray text = "# written by the poster tests\n";
        text += "XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(download) + "\"\n";
        if (!docs.isEmpty())
            text += "XDG_DOCUMENTS_DIR=\"" + QFile::encodeName(docs) + "\"\n";
        file.write(text);
    }

    // The PNG files of a folder, by name.
    static QStringList pngs(const QString& folder)
    {
        return QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
    }

    QString fileName(const QString& baseName) const
    {
        return baseName + u'_' + QString::number(clock.now().toMSecsSinceEpoch()) + QStringLiteral(".png");
    }

    FeedbackBar* bar() const { return FeedbackHost::of(window.get())->currentBar(); }

    template <class Dialog> Dialog* dialog() const { return window->findChild<Dialog*>(); }

    // Clicks "保存海报" and waits until the save has ended (the dialog closed or its busy mark cleared).
    static void saveAndWait(PosterDialogFrame* dialog)
    {
        QPointer<PosterDialogFrame> guard(dialog);
        dialog->saveButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(!guard || guard->isFinished() || !guard->isSaving(), 10000);
        settle();
    }

    // A folder no file can be created in; root ignores permission bits, so there a folder of the kernel's
    // stands in.
    QString unwritableFolder() const
    {
        if (::geteuid() == 0)
            return QStringLiteral("/proc");
        const QString folder = root.filePath(QStringLiteral("locked"));
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return folder;
    }

private:
    QByteArray m_home;
    QByteArray m_config;
};
