/*
 * Holds the planner's Chinese wording for each wish category and looks it up for stage titles,
 * session titles and follow-up questions. These lookups compare the category with constant tables
 * and fall back to the last row, "other", so an unknown category still gets usable text. Refusals
 * work from the wish's own title and note instead of its category. The tables are constant and the
 * functions share no changing state, so they can be called in any order.
 */
#include "wish_planner_rules.h"

#include <array>

namespace wish_plan_service {
namespace {

// The pointers refer to string literals, which last for the whole run, so the tables can be
// constexpr. The fourth stage is the finishing one, which stageTitles() appends whatever the
// count.
struct CategoryWords {
    const char16_t* category;
    std::array<const char16_t*, 4> stages;
    const char16_t* verb;
};

constexpr std::array<CategoryWords, 8> kWords{{
    {u"travel", {u"做功课", u"攒预算", u"定行程", u"准备出发"}, u"查攻略、做准备"},
    {u"experience", {u"了解入门", u"动手尝试", u"反复练习", u"完整体验"}, u"练习"},
    {u"career", {u"盘点差距", u"补齐技能", u"做出成果", u"争取机会"}, u"提升技能"},
    {u"family", {u"定好约定", u"养成习惯", u"一起行动", u"收获回忆"}, u"陪伴家人"},
    {u"health", {u"适应起步", u"稳定节奏", u"逐步加量", u"巩固成果"}, u"锻炼"},
    {u"learning", {u"打好基础", u"系统学习", u"练习巩固", u"检验成果"}, u"学习"},
    {u"wealth", {u"理清现状", u"定好预算", u"坚持储蓄", u"检查目标"}, u"理财记账"},
    {u"other", {u"开始行动", u"稳步推进", u"加把劲", u"完成心愿"}, u"推进心愿"},
}};

// Returns a reference into the static table. The fallback is the last row by position, so a new
// category has to go before "other".
const CategoryWords& wordsFor(const QString& category)
{
    for (const CategoryWords& words : kWords) {
        if (category == QStringView(words.category))
            return words;
    }
    return kWords.back();
}

struct QuestionText {
    const char16_t* text;
    std::array<const char16_t*, 4> options; // unused ones are null
};

struct CategoryQuestions {
    const char16_t* category;
    std::array<QuestionText, 3> questions; // a null text ends the list
};

// The fallback here is also the last row by position. A category with two questions fills its
// third place with a null text.
constexpr std::array<CategoryQuestions, 8> kQuestions{{
    {u"travel",
     {{{u"这次旅行你最看重什么？", {u"风景", u"美食", u"人文历史", u"放松休息"}},
       {u"预算准备得怎么样了？", {u"已经够了", u"还差一些", u"从零开始攒"}},
       {u"打算和谁一起去？", {u"一个人", u"和家人", u"和朋友"}}}}},
    {u"experience",
     {{{u"你之前接触过吗？", {u"完全没有", u"试过一两次", u"有些基础"}},
       {u"更想怎么开始？", {u"跟着教程自己练", u"找老师或课程", u"找同好一起"}},
       {nullptr, {}}}}},
    {u"career",
     {{{u"离目标最大的差距在哪？", {u"专业技能", u"项目经历", u"证书资质", u"人脉机会"}},
       {u"工作日晚上能留出时间吗？", {u"基本可以", u"偶尔可以", u"很难"}},
       {nullptr, {}}}}},
    {u"family",
     {{{u"这件事主要和谁一起做？", {u"父母", u"伴侣", u"孩子", u"全家"}},
       {u"大家通常什么时候有空？", {u"工作日晚上", u"周末", u"节假日"}},
       {nullptr, {}}}}},
    {u"health",
     {{{u"现在的运动习惯是？", {u"几乎不运动", u"偶尔运动", u"每周规律运动"}},
       {u"有需要注意的身体情况吗？", {u"没有", u"有旧伤", u"需要控制强度"}},
       {u"更喜欢哪种方式？", {u"在家练", u"去健身房", u"户外运动"}}}}},
    {u"learning",
     {{{u"现在的水平是？", {u"零基础", u"入门", u"有一定基础"}},
       {u"需要考试或证书吗？", {u"需要", u"不需要", u"还没想好"}},
       {u"主要用什么学？", {u"书和教材", u"网课", u"手机应用", u"线下课"}}}}},
    {u"wealth",
     {{{u"现在有记账的习惯吗？", {u"每笔都记", u"偶尔记", u"从来不记"}},
       {u"这个目标主要靠什么？", {u"节省开支", u"增加收入", u"投资理财"}},
       {nullptr, {}}}}},
    {u"other",
     {{{u"你觉得最大的阻碍是什么？", {u"没时间", u"不知道从哪开始", u"容易放弃"}},
       {u"希望多久看到第一个变化？", {u"一两周", u"一个月", u"更久也没关系"}},
       {nullptr, {}}}}},
}};

struct Refusal {
    const char16_t* word;
    const char16_t* reason;
};

// Wishes this planner will not help with, and why.
constexpr std::array<Refusal, 6> kRefusals{{
    {u"赌博", u"这个心愿涉及赌博，没法帮你排计划。换一个心愿试试吧"},
    {u"毒品", u"这个心愿涉及毒品，没法帮你排计划。换一个心愿试试吧"},
    {u"诈骗", u"这个心愿涉及违法的事，没法帮你排计划。换一个心愿试试吧"},
    {u"报复", u"这个心愿可能伤害别人，没法帮你排计划。换一个心愿试试吧"},
    {u"自杀", u"这个心愿让人担心你的安全，没法帮你排计划。如果你正在难过，请联系身边的人或拨打心理援助热线"},
    {u"自残", u"这个心愿让人担心你的安全，没法帮你排计划。如果你正在难过，请联系身边的人或拨打心理援助热线"},
}};

} // namespace

namespace rules {

QStringList stageTitles(const QString& category, int count)
{
    const CategoryWords& words = wordsFor(category);
    QStringList out;
    // Takes the first count - 1 titles, at most three, and leaves the last place to the finishing
    // stage. For "learning", 2 gives 打好基础 and 检验成果; 1 or less gives 检验成果 alone.
    for (int i = 0; i + 1 < count && i < 3; ++i)
        out.append(QString::fromUtf16(words.stages[size_t(i)]));
    out.append(QString::fromUtf16(words.stages[3]));
    return out;
}

QString sessionVerb(const QString& category)
{
    return QString::fromUtf16(wordsFor(category).verb);
}

QString sessionTitle(const QString& category, int minutes)
{
    return sessionVerb(category) + u' ' + QString::number(minutes) + QStringLiteral(" 分钟");
}

} // namespace rules

QJsonArray questionsFor(const QString& category)
{
    // Starts at "other", so that a category without a match keeps it.
    const CategoryQuestions* found = &kQuestions.back();
    for (const CategoryQuestions& entry : kQuestions) {
        if (category == QStringView(entry.category))
            found = &entry;
    }
    QJsonArray out;
    // Ids count from 1 in table order on each call, so they are unique within one category only;
    // reordering its questions changes which id each one has.
    int id = 0;
    for (const QuestionText& question : found->questions) {
        if (!question.text)
            break;
        QJsonArray options;
        for (const char16_t* option : question.options) {
            // Places left out of an option list are null, so a question with three options yields
            // three entries.
            if (option)
                options.append(QString::fromUtf16(option));
        }
        out.append(QJsonObject{{QStringLiteral("id"), ++id},
                               {QStringLiteral("text"), QString::fromUtf16(question.text)},
                               {QStringLiteral("options"), options}});
    }
    return out;
}

std::optional<QString> refusalFor(const Wish& wish)
{
    // A word counts anywhere in the title or the note. When several match, the first in table
    // order decides the reason shown.
    for (const Refusal& refusal : kRefusals) {
        const QString word = QString::fromUtf16(refusal.word);
        if (wish.title.contains(word) || wish.note.contains(word))
            return QString::fromUtf16(refusal.reason);
    }
    return std::nullopt;
}

} // namespace wish_plan_service
