// libFuzzer entry for what the shared lists read from outside: pasted invite texts and the service's list,
// task, invite and tick objects. No input crashes; a found code is always 8 alphabet characters taken
// from the text; a record either reads or fails as a format error.
#include "checkins/invite_code.h"
#include "models/shared_list.h"
#include "utils/app_exception.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char* what, const QString& input)
{
    std::fprintf(stderr, "shared_lists: %s for input \"%s\"\n", what, input.toUtf8().constData());
    std::abort();
}

// Finding no code is a valid outcome; the checks apply only to a code that was returned.
void checkCode(const std::optional<QString>& code, const QString& input)
{
    if (!code)
        return;
    if (code->size() != kInviteCodeLength && code->size() != kLongInviteCodeLength)
        fail("code length", input);
    for (const QChar c : *code) {
        if (!QStringView(kInviteCodeAlphabet).contains(c))
            fail("code character outside the alphabet", input);
    }
    // The text is upper-cased first, so a code typed in lower case can match. The code must stand
    // there in one unbroken run: one pieced together across spaces or dashes would fail.
    if (!input.toUpper().contains(*code))
        fail("code not from the text", input);
}

// Swallows FormatException alone. Any other exception escapes and ends the run as a crash, and
// fail() aborts rather than throws, so it is never hidden here.
template <typename Reader> void readOrFormatError(Reader read)
{
    try {
        read();
    } catch (const FormatException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString input = QString::fromUtf8(bytes);

    const auto free = inviteCodeIn(input);
    checkCode(free, input);
    // Both kinds are tried on the same text, whatever kind its wording suggests.
    for (const InviteKind kind : {InviteKind::shared, InviteKind::checkin}) {
        const auto labelled = inviteCodeFromInviteText(input, kind);
        checkCode(labelled, input);
    }

    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        // Every reader gets the same object in its own wrapper, so a refusal by one does not keep
        // the next from running.
        readOrFormatError([&] {
            const SharedList list = SharedList::fromJson(object);
            // Compares the written texts, so reading and writing a second time must change nothing
            // in them.
            if (SharedList::fromJson(QJsonDocument::fromJson(list.toJson().toUtf8()).object()).toJson() != list.toJson())
                fail("list does not read back as written", input);
        });
        readOrFormatError([&] {
            const SharedTask task = SharedTask::fromJson(object);
            const SharedTask again = SharedTask::fromJson(QJsonDocument::fromJson(task.toJson().toUtf8()).object());
            // Completion times are compared for years 1901 to 8999 only. A task without one counts
            // as ordinary, so its second reading must have none either; id and version are
            // compared in every case.
            const bool ordinaryYear = !task.doneAt || (task.doneAt->year() > 1900 && task.doneAt->year() < 9000);
            if ((ordinaryYear && again.doneAt != task.doneAt) || again.id != task.id || again.version != task.version)
                fail("task does not read back as written", input);
        });
        readOrFormatError([&] { SharedInvite::fromJson(object); });
        readOrFormatError([&] { SharedPendingDone::fromJson(object); });
    }
    return 0;
}
