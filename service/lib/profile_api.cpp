/*
 * Serves the account's profile: changing the display name or preset avatar, uploading a picture,
 * fetching one, and reporting status. Handlers validate the input first, then load the account,
 * write through AccountStore and AvatarFiles, and reply with the account read afresh. Database and
 * picture files change separately, so the order of steps keeps the account from naming a file that
 * was not saved.
 */
#include "account_errors.h"
#include "account_replies.h"
#include "account_store.h"
#include "avatar_files.h"
#include "http/api_areas.h"
#include "http/api_router.h"
#include "http/multipart_form.h"
#include "service_context.h"
#include "service_inputs.h"

namespace {

const QString kDisplayName = QStringLiteral("displayName");
const QString kAvatar = QStringLiteral("avatar");

// The form around the picture (boundaries, part headers) may add this much to the body.
constexpr qsizetype kFormOverhead = 16 * 1024;

ApiReply updateProfile(ServiceContext& context, const ApiRequest& request)
{
    const bool hasName = request.body.contains(kDisplayName);
    const bool hasAvatar = request.body.contains(kAvatar);
    if (!hasName && !hasAvatar) {
        return ApiReply::badRequest();
    }
    // Trimmed before the check, so the rules apply to exactly the text that gets stored.
    const QString name = ServiceInputs::text(request.body, kDisplayName).trimmed();
    if (hasName && (!request.body.value(kDisplayName).isString() || !ServiceInputs::isDisplayName(name))) {
        return AccountErrors::invalidDisplayName();
    }
    const QString avatar = ServiceInputs::text(request.body, kAvatar).trimmed();
    // The JSON type is tested on the raw value because `avatar` is already a QString here. An
    // empty string is accepted without being a preset id.
    if (hasAvatar &&
        (!request.body.value(kAvatar).isString() || (!avatar.isEmpty() && !ServiceInputs::isAvatarPresetId(avatar)))) {
        return ApiReply::error(400, QStringLiteral("invalid_avatar"), QStringLiteral("头像不存在"));
    }
    const auto user = context.auth().user(request.userId);
    if (!user) {
        return AccountErrors::accountGone();
    }
    AccountStore accounts(context);
    // Both fields have passed their checks by now, so an invalid avatar can't leave a new name
    // behind. A field absent from the request is not written.
    if ((hasName && !accounts.setDisplayName(user->id, name)) ||
        (hasAvatar && !accounts.setAvatarPreset(user->id, avatar))) {
        return storageFailedReply();
    }
    if (hasAvatar) {
        // `user` was read before the writes, so it still names the previous picture, which goes
        // only once the new choice is stored.
        AvatarFiles(context).remove(user->avatarFile);
    }
    return userReply(*context.auth().user(user->id));
}

ApiReply avatarTooLarge(qsizetype limit)
{
    // Dividing as double keeps fractions: 1572864 bytes reads as 1.5MB, 5242880 as 5MB.
    return ApiReply::error(413, QStringLiteral("avatar_too_large"),
                           QStringLiteral("图片不能超过 %1MB").arg(static_cast<double>(limit) / (1024 * 1024)));
}

ApiReply uploadAvatar(ServiceContext& context, const ApiRequest& request)
{
    const qsizetype limit = context.settings().maxAvatarBytes;
    const ApiReply tooLarge = avatarTooLarge(limit);
    if (request.rawBody.size() > limit + kFormOverhead) {
        return tooLarge;
    }
    const auto file = formFile(request.contentType, request.rawBody, "file");
    if (!file || file->bytes.isEmpty()) {
        return ApiReply::error(400, QStringLiteral("missing_file"), QStringLiteral("请选择要上传的图片"));
    }
    // The body check allows for the form around the picture, so the picture itself is measured
    // here. With a limit of 1048576, a body may reach 1064960 bytes, and a picture of 1050000
    // would pass the first check but not this one.
    if (file->bytes.size() > limit) {
        return tooLarge;
    }
    // The type is judged from the bytes alone, not from a file name or type the client declares.
    const auto extension = AvatarFiles::imageExtension(file->bytes);
    if (!extension) {
        return ApiReply::error(400, QStringLiteral("invalid_image"),
                               QStringLiteral("请上传 PNG、JPEG、GIF 或 WebP 图片"));
    }
    const auto user = context.auth().user(request.userId);
    if (!user) {
        return AccountErrors::accountGone();
    }
    AvatarFiles files(context);
    // The file is saved before the account points to it. If recording the name fails, the new file
    // is removed and the old one stays in use; the old one is deleted last.
    const auto name = files.save(file->bytes, *extension);
    if (!name) {
        return storageFailedReply();
    }
    if (!AccountStore(context).setAvatarFile(user->id, *name)) {
        files.remove(*name);
        return storageFailedReply();
    }
    files.remove(user->avatarFile);
    return userReply(*context.auth().user(user->id));
}

ApiReply avatarPicture(ServiceContext& context, const ApiRequest& request)
{
    // A request without an id reads as an empty string here; when read() finds no picture the
    // answer is 404.
    const auto picture = AvatarFiles(context).read(request.query.queryItemValue(QStringLiteral("id")));
    if (!picture) {
        return ApiReply::error(404, QStringLiteral("not_found"), QStringLiteral("头像不存在"));
    }
    return ApiReply::file(picture->bytes, picture->contentType);
}

// The account settings the client applies on every sync pass. Accounts must bind a phone first.
ApiReply accountStatus(ServiceContext& context, const ApiRequest& request)
{
    const auto user = context.auth().user(request.userId);
    if (!user) {
        return AccountErrors::accountGone();
    }
    if (user->phone.isEmpty()) {
        return ApiReply::error(403, QStringLiteral("phone_required"), QStringLiteral("请先绑定手机号"));
    }
    QJsonObject status{
        {QStringLiteral("wishPlan"), QJsonObject{{QStringLiteral("enabled"), context.settings().wishPlanEnabled}}}};
    // The flag separates two cases that both give empty `days`: with no setting stored the member
    // is left out, with a stored "no auto-clean" it is sent as null.
    bool hasTrashSetting = false;
    const auto days = context.auth().trashAutoCleanDays(user->id, &hasTrashSetting);
    if (hasTrashSetting) {
        status.insert(QStringLiteral("trashAutoCleanDays"), days ? QJsonValue(*days) : QJsonValue());
    }
    return ApiReply::ok(status);
}

} // namespace

// The handlers capture `context` by reference, so it must outlive the router's use of them.
void registerProfileApi(ApiRouter& router, ServiceContext& context)
{
    using Method = QHttpServerRequest::Method;
    router.add(Method::Post, QStringLiteral("/me/profile"), RouteAccess::Signed,
               [&context](const ApiRequest& request) { return updateProfile(context, request); });
    // A body that cannot hold a picture within the limit is refused before it is read.
    RouteOptions upload;
    upload.bodyForm = BodyForm::Raw;
    // Worked out once, at registration, as is the refusal text below. uploadAvatar() reads the
    // limit on each request, so a later change to maxAvatarBytes reaches that check but not this
    // one.
    upload.maxBodyBytes = context.settings().maxAvatarBytes + kFormOverhead;
    upload.tooLarge = avatarTooLarge(context.settings().maxAvatarBytes);
    router.add(
        Method::Post, QStringLiteral("/me/avatar"), RouteAccess::Signed,
        [&context](const ApiRequest& request) { return uploadAvatar(context, request); }, upload);
    router.add(Method::Get, QStringLiteral("/me/status"), RouteAccess::Signed,
               [&context](const ApiRequest& request) { return accountStatus(context, request); });
    router.add(Method::Get, QStringLiteral("/avatar"), RouteAccess::Public,
               [&context](const ApiRequest& request) { return avatarPicture(context, request); });
}
