#pragma once

#include "update_service.h"

// One package download: part and entity-tag files beside the target, resumed with Range/If-Range,
// retried with back-off, checked for size and SHA-256 before the target appears.
class ResumableDownload final {
public:
    ResumableDownload(UpdateInfo info, QString target, UpdateDownloadOptions options);
    QCoro::Task<QString> run();

    // Restarts (416, a range the server did not honour) do not use up attempts; a server that keeps
    // refusing every range would loop, so a download restarts at most this often before it gives up.
    static constexpr int kMaxRestarts = 3;

private:
    enum class Outcome { complete, incomplete, restart };
    QCoro::Task<Outcome> attempt(QNetworkAccessManager& network);
    QString finish();
    void dropPart();

    UpdateInfo m_info;
    QString m_target;
    QString m_part;
    QString m_tag;
    UpdateDownloadOptions m_options;
};
