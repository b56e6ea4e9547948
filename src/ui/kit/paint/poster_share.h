#pragma once

#include <QCoroTask>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

// Names the capture boundary of a poster: the card widget that is saved (not the dialog's buttons). A
// poster dialog makes one key and attaches its card to it.
class PosterBoundaryKey final {
public:
    void attach(QWidget* boundary) { m_boundary = boundary; }
    QWidget* boundary() const { return m_boundary; }

private:
    QPointer<QWidget> m_boundary;
};

// Image pixels per card pixel in a saved poster, whatever the screen's own ratio.
inline constexpr int kPosterPixelRatio = 3;

// The boundary drawn at kPosterPixelRatio on a transparent ground.
QImage renderPosterImage(QWidget* boundary);

// "<base name>_<epoch ms>.png", where each character that a file name cannot hold (/ \ : * ? " < > | and
// control characters) became "-".
QString posterFileName(const QString& baseName, qint64 epochMs);

// The Downloads folder when it is set and exists, else the documents folder (made when missing). Throws
// when neither can be had.
QString posterSaveFolder();

// Writes the boundary as a PNG named posterFileName(baseName, now) in the poster folder; the full path (with
// the platform's separators), or none when there was nothing to capture or the encoder gave nothing. Throws
// an AppException with a message for the user when the folder or the file cannot be had.
QCoro::Task<std::optional<QString>> writePosterImage(QPointer<QWidget> boundary, QString baseName);

// Saves the poster card named by the key as a PNG in the poster folder; then closes the poster dialog
// holding `context`, if still open, and shows the saved path in a success bar (also when the user closed
// the dialog meanwhile). A failure shows "分享没有成功" in an error bar and leaves the dialog open; a key
// naming no laid-out card ends silently. No failure reaches the caller.
QCoro::Task<void> sharePosterImage(QWidget* context, PosterBoundaryKey boundaryKey, QString baseName);

// The check-in posters' save: as sharePosterImage, except that once the file is written nothing more
// happens when the dialog was closed meanwhile.
QCoro::Task<void> saveCheckinPosterImage(QWidget* context, PosterBoundaryKey boundaryKey, QString baseName);
