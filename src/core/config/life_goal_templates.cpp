/*
 * Holds the built-in life goal wishes as a constant table of themes and translates between a wish
 * and its text key. lifeGoalTemplateKey builds a key without consulting the table;
 * lifeGoalTemplateByKey takes one apart, searches the themes and returns a copy of the wish, or
 * nothing when the key leads to none. The table is filled during static initialisation and the
 * count is computed from it right after; neither changes later.
 */
#include "life_goal_templates.h"

namespace {

using C = LifeGoalCategory;

// Adds up the sizes theme by theme, so the total follows the table when wishes are added or
// removed. The cast narrows Qt's size type to int.
int countItems(const QList<LifeGoalTemplateTheme>& themes)
{
    int count = 0;
    for (const LifeGoalTemplateTheme& theme : themes)
        count += int(theme.items.size());
    return count;
}

} // namespace

// The order inside a theme is part of the keys: a wish put in front of 看一次极光 would take over
// "travel:0" and push that one to "travel:1", so a key made earlier would name a different wish.
// Adding at the end of a theme leaves existing keys alone, and themes may change places because
// they are found by id. The category is set per wish and need not follow the theme: 考下一直想考的证书
// under "challenge" counts as learning.
const QList<LifeGoalTemplateTheme> kLifeGoalTemplates = {
    {QStringLiteral("travel"),
     QStringLiteral("旅行足迹"),
     QStringLiteral("🌍"),
     {
         {QStringLiteral("看一次极光"), C::travel},
         {QStringLiteral("去一次沙漠，看星空银河"), C::travel},
         {QStringLiteral("在海边看一次日出"), C::travel},
         {QStringLiteral("爬一次雪山"), C::travel},
         {QStringLiteral("走一段川藏线"), C::travel},
         {QStringLiteral("点亮一半的中国省份地图"), C::travel},
         {QStringLiteral("出国自由行一次"), C::travel},
         {QStringLiteral("坐一次绿皮火车去远方"), C::travel},
         {QStringLiteral("在草原上骑一次马"), C::travel},
         {QStringLiteral("去南方的古镇住三天"), C::travel},
         {QStringLiteral("看一次真正的大雪"), C::travel},
         {QStringLiteral("带上帐篷去露营看星星"), C::travel},
         {QStringLiteral("去迪士尼或环球影城疯一天"), C::travel},
         {QStringLiteral("坐一次热气球"), C::travel},
         {QStringLiteral("潜水看一次海底世界"), C::travel},
         {QStringLiteral("骑行环一次岛"), C::travel},
         {QStringLiteral("在洱海边发一天呆"), C::travel},
         {QStringLiteral("去哈尔滨看一次冰雕"), C::travel},
         {QStringLiteral("完成一次说走就走的旅行"), C::travel},
         {QStringLiteral("在异国街头迷一次路"), C::travel},
         {QStringLiteral("泡一次山里的温泉"), C::travel},
         {QStringLiteral("在沙滩上从日落坐到天黑"), C::travel},
     }},
    {QStringLiteral("challenge"),
     QStringLiteral("自我突破"),
     QStringLiteral("⚡"),
     {
         {QStringLiteral("跑完一次半程马拉松"), C::experience},
         {QStringLiteral("学会游泳"), C::experience},
         {QStringLiteral("独自旅行一次"), C::experience},
         {QStringLiteral("在众人面前做一次演讲"), C::experience},
         {QStringLiteral("学会一种乐器"), C::experience},
         {QStringLiteral("考下一直想考的证书"), C::learning},
         {QStringLiteral("写一本属于自己的书"), C::experience},
         {QStringLiteral("拍一部自己的短片"), C::experience},
         {QStringLiteral("学会开车并独自上路"), C::experience},
         {QStringLiteral("蹦极或跳伞一次"), C::experience},
         {QStringLiteral("坚持一件事 100 天"), C::experience},
         {QStringLiteral("学一门外语到能日常对话"), C::learning},
         {QStringLiteral("参加一次公开比赛"), C::experience},
         {QStringLiteral("在舞台上唱一首歌"), C::experience},
         {QStringLiteral("靠自己的技能赚到一笔钱"), C::experience},
         {QStringLiteral("一次徒步 20 公里以上"), C::experience},
         {QStringLiteral("办一次自己的小型作品展"), C::experience},
         {QStringLiteral("清晨五点看一次城市醒来"), C::experience},
         {QStringLiteral("连续 30 天不刷短视频"), C::experience},
         {QStringLiteral("学会 10 道拿手菜"), C::experience},
         {QStringLiteral("完成一次冬泳"), C::experience},
         {QStringLiteral("把一个爱好练成半个专业"), C::experience},
     }},
    {QStringLiteral("family"),
     QStringLiteral("家人时光"),
     QStringLiteral("🏡"),
     {
         {QStringLiteral("带爸妈旅行一次"), C::family},
         {QStringLiteral("给爸妈拍一套像样的照片"), C::family},
         {QStringLiteral("陪爸妈回他们年轻时的地方"), C::family},
         {QStringLiteral("每周给家里打一个电话"), C::family},
         {QStringLiteral("亲手给家人做一顿大餐"), C::family},
         {QStringLiteral("和家人拍一张全家福"), C::family},
         {QStringLiteral("记下爸妈讲的家族故事"), C::family},
         {QStringLiteral("教会爸妈一个手机新功能"), C::family},
         {QStringLiteral("陪孩子完成一件 TA 热爱的小事"), C::family},
         {QStringLiteral("给最重要的人写一封信"), C::family},
         {QStringLiteral("回老家完整过一次年"), C::family},
         {QStringLiteral("带家人做一次全面体检"), C::family},
         {QStringLiteral("家人生日一次都不缺席的一年"), C::family},
         {QStringLiteral("和爱人重走一次初遇的地方"), C::family},
         {QStringLiteral("给未来的家人录一段视频"), C::family},
         {QStringLiteral("组织一次家庭聚会"), C::family},
         {QStringLiteral("陪老人晒一下午太阳听 TA 说话"), C::family},
         {QStringLiteral("学会做一道妈妈的拿手菜"), C::family},
         {QStringLiteral("和兄弟姐妹单独旅行一次"), C::family},
         {QStringLiteral("把家里的老照片整理成册"), C::family},
     }},
    {QStringLiteral("life"),
     QStringLiteral("生活滋味"),
     QStringLiteral("🍃"),
     {
         {QStringLiteral("养一只猫或狗"), C::experience},
         {QStringLiteral("种活一盆花，看它开花"), C::experience},
         {QStringLiteral("布置一个真正喜欢的房间"), C::experience},
         {QStringLiteral("在家办一次朋友聚餐"), C::experience},
         {QStringLiteral("过一个读完 12 本书的年份"), C::learning},
         {QStringLiteral("去菜市场认真逛一个早晨"), C::experience},
         {QStringLiteral("学会冲一杯手冲咖啡"), C::experience},
         {QStringLiteral("看一场午夜首映电影"), C::experience},
         {QStringLiteral("去现场听一次演唱会"), C::experience},
         {QStringLiteral("雨天窝在家看一整天电影"), C::experience},
         {QStringLiteral("尝遍这座城市的 10 家小馆子"), C::experience},
         {QStringLiteral("亲手烤一次面包或蛋糕"), C::experience},
         {QStringLiteral("去看一次话剧或音乐剧"), C::experience},
         {QStringLiteral("认真过一次自己的生日"), C::experience},
         {QStringLiteral("拍一组四季的同一棵树"), C::experience},
         {QStringLiteral("手写一整年的日记"), C::experience},
         {QStringLiteral("断舍离，送走 100 件东西"), C::experience},
         {QStringLiteral("在阳台看完一次完整的日落"), C::experience},
         {QStringLiteral("钓一次鱼，钓不到也开心"), C::experience},
         {QStringLiteral("无缘无故给自己买一束花"), C::experience},
     }},
    {QStringLiteral("learning"),
     QStringLiteral("学习成长"),
     QStringLiteral("📚"),
     {
         {QStringLiteral("读完 50 本书"), C::learning},
         {QStringLiteral("学会一项新的运动"), C::learning},
         {QStringLiteral("系统学完一门线上课程"), C::learning},
         {QStringLiteral("每天写 100 字，坚持一年"), C::learning},
         {QStringLiteral("学会剪辑视频"), C::learning},
         {QStringLiteral("学会画画，送自己一幅作品"), C::learning},
         {QStringLiteral("练出一手好字"), C::learning},
         {QStringLiteral("背下 3000 个英语单词"), C::learning},
         {QStringLiteral("学会摄影的手动模式"), C::learning},
         {QStringLiteral("啃完一本一直读不动的经典"), C::learning},
         {QStringLiteral("学一点心理学，更懂自己"), C::learning},
         {QStringLiteral("每月认真复盘一次生活"), C::learning},
         {QStringLiteral("学会理财的基本知识"), C::wealth},
         {QStringLiteral("拿到一个新的职业技能证书"), C::learning},
         {QStringLiteral("教会别人一项自己的技能"), C::learning},
         {QStringLiteral("建立自己的知识笔记系统"), C::learning},
         {QStringLiteral("一年输出 12 篇长文或笔记"), C::learning},
         {QStringLiteral("学会一门手艺活"), C::learning},
     }},
    {QStringLiteral("career"),
     QStringLiteral("事业与钱包"),
     QStringLiteral("🚀"),
     {
         {QStringLiteral("做成一个自己主导的项目"), C::career},
         {QStringLiteral("升职或跳到心仪的岗位"), C::career},
         {QStringLiteral("存下第一个 10 万"), C::wealth},
         {QStringLiteral("攒够 6 个月的应急基金"), C::wealth},
         {QStringLiteral("开启一份自己的副业"), C::career},
         {QStringLiteral("开始定投并坚持 3 年"), C::wealth},
         {QStringLiteral("带出一个自己的小团队"), C::career},
         {QStringLiteral("还清所有分期和消费贷"), C::wealth},
         {QStringLiteral("做一次行业内的公开分享"), C::career},
         {QStringLiteral("给自己配齐该有的保险"), C::wealth},
         {QStringLiteral("拥有一件拿得出手的代表作"), C::career},
         {QStringLiteral("副业收入第一次过千"), C::wealth},
         {QStringLiteral("向 10 位前辈认真请教一次"), C::career},
         {QStringLiteral("记账一整年，搞清钱去哪了"), C::wealth},
         {QStringLiteral("学会谈薪，为自己争取一次"), C::career},
         {QStringLiteral("攒出一次长途旅行的基金"), C::wealth},
         {QStringLiteral("把简历更新成骄傲的样子"), C::career},
         {QStringLiteral("年度储蓄率达到 30%"), C::wealth},
         {QStringLiteral("过一个月不带电脑回家的日子"), C::career},
         {QStringLiteral("拥有第一笔被动收入"), C::wealth},
     }},
    {QStringLiteral("health"),
     QStringLiteral("健康活力"),
     QStringLiteral("💪"),
     {
         {QStringLiteral("体重回到理想区间保持半年"), C::health},
         {QStringLiteral("连续早睡 21 天"), C::health},
         {QStringLiteral("跑步累计 500 公里"), C::health},
         {QStringLiteral("学会正确的力量训练"), C::health},
         {QStringLiteral("每年认真体检一次"), C::health},
         {QStringLiteral("戒掉含糖饮料 100 天"), C::health},
         {QStringLiteral("练出马甲线或腹肌线条"), C::health},
         {QStringLiteral("每天 8000 步坚持一个月"), C::health},
         {QStringLiteral("学会冥想并坚持 30 天"), C::health},
         {QStringLiteral("做到标准俯卧撑 30 个"), C::health},
         {QStringLiteral("每周运动 3 次坚持一季度"), C::health},
         {QStringLiteral("认真治一治颈椎和腰"), C::health},
         {QStringLiteral("连续 30 天不熬夜追剧"), C::health},
         {QStringLiteral("学会一套拉伸并每天做"), C::health},
         {QStringLiteral("爬楼梯代替电梯一个月"), C::health},
         {QStringLiteral("完成一次 5 公里不停歇"), C::health},
         {QStringLiteral("自己带饭替掉外卖一个月"), C::health},
         {QStringLiteral("睡够 7 小时的日子过八成"), C::health},
         {QStringLiteral("做一次口腔检查和洁牙"), C::health},
         {QStringLiteral("无手机晚餐坚持一个月"), C::health},
     }},
};

// Must stay below kLifeGoalTemplates: within one source file such objects are initialised in the
// order of their definitions, so a count placed above would read a table not yet built. Across
// source files the order is not fixed, so another global's initialiser cannot rely on this value
// or on the table.
const int kLifeGoalTemplateCount = countItems(kLifeGoalTemplates);

// Joins the parts without checking them. Positions count from 0, so the 22 travel wishes have the
// keys "travel:0" to "travel:21"; "travel:22" can be built too, but a lookup finds nothing for it.
QString lifeGoalTemplateKey(const QString& themeId, int index)
{
    return themeId + QLatin1Char(':') + QString::number(index);
}

// Undoes lifeGoalTemplateKey: it finds the colon, reads the number after it, finds the theme named
// before it and checks the number against that theme's size. For "travel:2" this gives 在海边看一次日出,
// the third wish of the theme.
std::optional<LifeGoalTemplateItem> lifeGoalTemplateByKey(const QString& key)
{
    // The split is at the first colon, so a theme id must not contain one: the key "a:b:0" would
    // be cut into "a" and "b:0", and the latter is no number.
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    bool ok = false;
    // The view reads the number in place, without copying a substring. ok becomes false for an
    // empty rest, as in "travel:", for letters and for a number too large for an int.
    const int index = QStringView(key).mid(colon + 1).toInt(&ok);
    // "travel:-1" parses as a number, so it has to be refused here: the size check below covers
    // the upper end alone, and at() must not get a negative index.
    if (!ok || index < 0)
        return std::nullopt;
    const QStringView themeId = QStringView(key).left(colon);
    for (const LifeGoalTemplateTheme& theme : kLifeGoalTemplates) {
        // The first theme with this id settles the answer, so ids must be unique. The wish is
        // wrapped in std::optional explicitly because both branches of the conditional need a
        // common type.
        if (theme.id == themeId)
            return index < theme.items.size() ? std::optional(theme.items.at(index)) : std::nullopt;
    }
    return std::nullopt;
}
