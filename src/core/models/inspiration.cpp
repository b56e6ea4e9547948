/*
 * Reads and writes idea notes as JSON and tidies their titles. fromJson reads each known key
 * through one JsonFieldReader and lets finish decide at the end whether a note comes out; toJson
 * puts the unknown keys back. normalizeTitle stands apart: neither reading nor writing applies it.
 */
#include "inspiration.h"

#include "json_extra.h"
#include "json_fields.h"
#include "utils/clock.h"

Inspiration::Inspiration(QString id, QString title, DateTime createdAt)
    : id(std::move(id)), title(std::move(title)), createdAt(createdAt), updatedAt(createdAt)
{
}

std::optional<Inspiration> Inspiration::fromJson(const QJsonObject& json, QString* error)
{
    JsonFieldReader r(json);
    const QString id = r.requiredText(u"id");
    const QString title = r.text(u"title");
    const auto createdAt = r.dateTime(u"createdAt");
    // A missing or unparseable createdAt does not fail the note; the current time stands in.
    Inspiration note(id, title, createdAt ? *createdAt : clockNow());
    note.deletedAt = r.dateTime(u"deletedAt");
    note.dirty = r.boolean(u"dirty", false);
    note.extra = extractExtraFields(json, knownKeys);
    // Falls back to the createdAt settled above, so it has to come after the note is built.
    note.updatedAt = r.dateTime(u"updatedAt").value_or(note.createdAt);
    if (!r.finish(error))
        return std::nullopt;
    return note;
}

QJsonObject Inspiration::toJson() const
{
    // Starting from extra lets the known keys overwrite any key of the same name.
    QJsonObject out = extra;
    out.insert(QStringLiteral("id"), id);
    out.insert(QStringLiteral("title"), title);
    out.insert(QStringLiteral("deletedAt"), jsonDateTime(deletedAt));
    out.insert(QStringLiteral("dirty"), dirty);
    out.insert(QStringLiteral("createdAt"), createdAt.toIsoString());
    out.insert(QStringLiteral("updatedAt"), updatedAt.toIsoString());
    return out;
}

QString Inspiration::normalizeTitle(const QString& text)
{
    QString out = text.trimmed();
    // The limit counts UTF-16 units: 2500 units are cut to 2000, or to 1999 when the 2000th is the
    // first half of a surrogate pair.
    if (out.size() > maxTitleLength) {
        qsizetype keep = maxTitleLength;
        // Never cut a character in half: a lone surrogate would be written out as a replacement mark.
        if (out.at(keep - 1).isHighSurrogate())
            --keep;
        out.truncate(keep);
    }
    return out;
}
