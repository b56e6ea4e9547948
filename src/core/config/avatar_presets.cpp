/*
 * Keeps the fixed list of picture presets and finds one by its id. Both functions work on the same
 * list, which is built on the first call to all() and lives until the program ends, so the
 * returned reference stays valid; byId searches it from the front and returns a copy.
 */
#include "avatar_presets.h"

const QList<AvatarPreset>& AvatarPresets::all()
{
    static const QList<AvatarPreset> presets = {
        {QStringLiteral("seed"), QStringLiteral("🌱"), 0xFF81C784, QStringLiteral("种子")},
        {QStringLiteral("sprout"), QStringLiteral("🌿"), 0xFF66BB6A, QStringLiteral("新芽")},
        {QStringLiteral("tree"), QStringLiteral("🌳"), 0xFF43A047, QStringLiteral("大树")},
        {QStringLiteral("sun"), QStringLiteral("\u2600\uFE0F"), 0xFFFFB74D, QStringLiteral("太阳")},
        {QStringLiteral("moon"), QStringLiteral("🌙"), 0xFF7986CB, QStringLiteral("月亮")},
        {QStringLiteral("star"), QStringLiteral("⭐"), 0xFFFFD54F, QStringLiteral("星星")},
        {QStringLiteral("heart"), QStringLiteral("💛"), 0xFFFF8A65, QStringLiteral("心意")},
        {QStringLiteral("flame"), QStringLiteral("🔥"), 0xFFFF7043, QStringLiteral("火焰")},
        {QStringLiteral("drop"), QStringLiteral("💧"), 0xFF4FC3F7, QStringLiteral("水滴")},
        {QStringLiteral("mountain"), QStringLiteral("\u26F0\uFE0F"), 0xFF8D6E63, QStringLiteral("山峰")},
        {QStringLiteral("leaf"), QStringLiteral("🍃"), 0xFF9CCC65, QStringLiteral("落叶")},
        {QStringLiteral("flower"), QStringLiteral("🌸"), 0xFFF48FB1, QStringLiteral("花朵")},
        {QStringLiteral("bird"), QStringLiteral("🐦"), 0xFF4DD0E1, QStringLiteral("小鸟")},
        {QStringLiteral("fox"), QStringLiteral("🦊"), 0xFFFF8A65, QStringLiteral("狐狸")},
        {QStringLiteral("cat"), QStringLiteral("🐱"), 0xFFFFB74D, QStringLiteral("猫咪")},
        {QStringLiteral("rabbit"), QStringLiteral("🐰"), 0xFFE0E0E0, QStringLiteral("兔子")},
        {QStringLiteral("fish"), QStringLiteral("🐟"), 0xFF4DB6AC, QStringLiteral("小鱼")},
        {QStringLiteral("coffee"), QStringLiteral("☕"), 0xFFA1887F, QStringLiteral("咖啡")},
        {QStringLiteral("book"), QStringLiteral("📖"), 0xFF90CAF9, QStringLiteral("书本")},
        {QStringLiteral("rocket"), QStringLiteral("🚀"), 0xFFCE93D8, QStringLiteral("火箭")},
        {QStringLiteral("music"), QStringLiteral("🎵"), 0xFF80CBC4, QStringLiteral("音乐")},
        {QStringLiteral("spark"), QStringLiteral("✨"), 0xFFFFF176, QStringLiteral("闪光")},
    };
    return presets;
}

std::optional<AvatarPreset> AvatarPresets::byId(const QString& id)
{
    if (id.isEmpty())
        return std::nullopt;
    for (const AvatarPreset& preset : all()) {
        // The comparison is case-sensitive, so "Fox" finds nothing.
        if (preset.id == id)
            return preset;
    }
    return std::nullopt;
}
