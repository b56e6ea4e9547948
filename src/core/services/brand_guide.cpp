/*
 * Ranks a fixed table of background-running instructions against a device maker's name.
 * BrandGuide::matches tests one entry, and orderGuidesFor uses it to split the table that all()
 * builds once and shares. Nothing is filtered out: an unknown or empty maker gets the complete
 * table in its own order.
 */
#include "brand_guide.h"

bool BrandGuide::matches(const QString& maker) const
{
    if (maker.isEmpty())
        return false;
    // Only the maker text is lowered, so a key with a capital letter in the table would never
    // match. The key may stand anywhere: "HUAWEI Technologies" finds "huawei".
    const QString lower = maker.toLower();
    for (const QString& key : makerKeys) {
        if (lower.contains(key))
            return true;
    }
    return false;
}

const QList<BrandGuide>& BrandGuide::all()
{
    // The last entry has no keys and so never matches. It stays behind a matching guide and serves
    // as the general advice at the end.
    static const QList<BrandGuide> guides{
        {QStringLiteral("小米 / Redmi / POCO"),
         {QStringLiteral("xiaomi"), QStringLiteral("redmi"), QStringLiteral("poco")},
         {QStringLiteral("设置 → 应用设置 → 应用管理 → Plindo → 打开「自启动」"),
          QStringLiteral("同一页「省电策略」选「无限制」"),
          QStringLiteral("最近任务里长按Plindo卡片，点小锁图标锁定，别划掉")}},
        {QStringLiteral("华为 / 荣耀"),
         {QStringLiteral("huawei"), QStringLiteral("honor")},
         {QStringLiteral("设置 → 应用和服务 → 应用启动管理 → Plindo → 关掉「自动管理」"),
          QStringLiteral("在弹出的窗口里把「自启动」「关联启动」「后台活动」三项都打开"),
          QStringLiteral("最近任务里下拉Plindo卡片锁定")}},
        {QStringLiteral("OPPO / 一加 / realme"),
         {QStringLiteral("oppo"), QStringLiteral("oneplus"), QStringLiteral("realme")},
         {QStringLiteral("设置 → 应用 → 应用自启动 → 打开Plindo（较早的系统在「应用管理 → Plindo → 耗电管理」里）"),
          QStringLiteral("设置 → 应用 → 应用管理 → Plindo → 耗电管理 → 打开「允许完全后台行为」"),
          QStringLiteral("最近任务里点Plindo卡片右上角的「⋮」→ 锁定")}},
        {QStringLiteral("vivo / iQOO"),
         {QStringLiteral("vivo"), QStringLiteral("iqoo")},
         {QStringLiteral("设置 → 应用与权限 → 权限管理 → 自启动 → 打开Plindo"),
          QStringLiteral("设置 → 电池 → 后台高耗电 → 允许Plindo"), QStringLiteral("最近任务里下拉Plindo卡片锁定")}},
        {QStringLiteral("三星"),
         {QStringLiteral("samsung")},
         {QStringLiteral("设置 → 电池 → 后台使用限制 → 把Plindo从「休眠应用」里移除"),
          QStringLiteral("设置 → 应用程序 → Plindo → 电池 → 选「不受限制」")}},
        {QStringLiteral("其他安卓手机"),
         {},
         {QStringLiteral("设置 → 应用 → Plindo → 电池 → 选「不受限制」"),
          QStringLiteral("设置 → 应用 → 特殊应用权限 → 闹钟与提醒 → 允许Plindo"),
          QStringLiteral("别从最近任务里划掉Plindo（多数系统会把划掉当成强行停止）")}},
    };
    return guides;
}

QList<BrandGuide> orderGuidesFor(const QString& maker)
{
    QList<BrandGuide> matching;
    QList<BrandGuide> others;
    // Appending in table order keeps both groups stable. "OnePlus" puts the third entry first,
    // followed by the first, second, fourth, fifth and sixth.
    for (const BrandGuide& guide : BrandGuide::all())
        (guide.matches(maker) ? matching : others).append(guide);
    return matching + others;
}
