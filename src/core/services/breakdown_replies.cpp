// Reading a chat service's reply into steps, and the built-in templates. Kept apart from the request's
// coroutines so that the fuzz build instruments these parsers for coverage.
#include "breakdown_service.h"

#include "utils/app_exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Keywords are searched for inside a lower-cased title, so Latin ones such as "ppt" have to be
// written in lower case.
struct TemplateGroup {
    QStringList keywords;
    QStringList steps;
};

const QList<TemplateGroup>& templateGroups()
{
    // The order of the groups matters, because localSuggestions stops at the first hit. A title
    // with both "会议" and "项目" gets the meeting steps, as that group comes earlier.
    static const QList<TemplateGroup> groups{
        {{QStringLiteral("报告"), QStringLiteral("方案"), QStringLiteral("文档"), QStringLiteral("ppt"),
          QStringLiteral("材料"), QStringLiteral("总结"), QStringLiteral("汇报")},
         {QStringLiteral("列提纲与要点"), QStringLiteral("收集数据 / 素材"), QStringLiteral("撰写初稿"),
          QStringLiteral("修改与排版"), QStringLiteral("审阅定稿")}},
        {{QStringLiteral("会议"), QStringLiteral("开会"), QStringLiteral("评审"), QStringLiteral("面谈")},
         {QStringLiteral("确定议程与目标"), QStringLiteral("通知参会人 / 订会议室"), QStringLiteral("准备材料"),
          QStringLiteral("会中记录"), QStringLiteral("会后整理与跟进")}},
        {{QStringLiteral("旅行"), QStringLiteral("旅游"), QStringLiteral("出差"), QStringLiteral("出行")},
         {QStringLiteral("定行程与日期"), QStringLiteral("订交通票"), QStringLiteral("订住宿"),
          QStringLiteral("收拾行李"), QStringLiteral("做攻略 / 预约")}},
        {{QStringLiteral("活动"), QStringLiteral("聚会"), QStringLiteral("生日"), QStringLiteral("派对")},
         {QStringLiteral("定主题与时间"), QStringLiteral("确定名单并邀请"), QStringLiteral("场地 / 餐饮安排"),
          QStringLiteral("物料准备"), QStringLiteral("现场执行")}},
        {{QStringLiteral("学习"), QStringLiteral("复习"), QStringLiteral("考试"), QStringLiteral("课程"),
          QStringLiteral("备考")},
         {QStringLiteral("梳理知识范围"), QStringLiteral("制定学习计划"), QStringLiteral("逐章学习"),
          QStringLiteral("做练习 / 真题"), QStringLiteral("查漏补缺")}},
        {{QStringLiteral("开发"), QStringLiteral("功能"), QStringLiteral("需求"), QStringLiteral("上线"),
          QStringLiteral("app"), QStringLiteral("系统"), QStringLiteral("项目")},
         {QStringLiteral("梳理需求"), QStringLiteral("方案设计"), QStringLiteral("开发实现"), QStringLiteral("测试验证"),
          QStringLiteral("发布上线")}},
        {{QStringLiteral("搬家"), QStringLiteral("装修"), QStringLiteral("采购"), QStringLiteral("购买")},
         {QStringLiteral("列清单与预算"), QStringLiteral("比价 / 选品"), QStringLiteral("下单 / 执行"),
          QStringLiteral("验收检查"), QStringLiteral("收尾整理")}},
    };
    return groups;
}

} // namespace

QString BreakdownService::contentOfReply(const QByteArray& body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Looking this up before the error check does no harm: a document that failed to parse yields
    // an empty object and an undefined value.
    const QJsonValue choices = document.object().value(QStringLiteral("choices"));
    if (error.error != QJsonParseError::NoError || !document.isObject() || !choices.isArray())
        throw FormatException("回复里没有 choices 列表");
    // No step of this chain needs its own check. An empty list, a missing message or a wrong type
    // each turn into an undefined value or an empty object, and the string test below catches them
    // all.
    const QJsonValue content =
        choices.toArray().at(0).toObject().value(QStringLiteral("message")).toObject().value(QStringLiteral("content"));
    if (!content.isString())
        throw FormatException("回复里没有文本内容");
    return content.toString();
}

// Tries the reply as a JSON array first and falls back to reading it line by line. It does not
// throw on odd text.
QStringList BreakdownService::parseSuggestions(const QString& content)
{
    const QString trimmed = content.trimmed();
    // Taking the first opening and the last closing bracket drops a code fence or a sentence
    // around the array. When the surrounding text has brackets of its own, the cut piece may fail
    // to parse, and the line reader takes over.
    const qsizetype open = trimmed.indexOf(QLatin1Char('['));
    const qsizetype close = trimmed.lastIndexOf(QLatin1Char(']'));
    if (open >= 0 && close > open) {
        const QJsonDocument document = QJsonDocument::fromJson(trimmed.mid(open, close - open + 1).toUtf8());
        if (document.isArray()) {
            QStringList steps;
            for (const QJsonValue& value : document.array()) {
                // Elements that are not strings become empty and are skipped with the blank ones:
                // ["a", 3, " "] yields just "a".
                const QString step = value.isString() ? value.toString().trimmed() : QString();
                if (!step.isEmpty())
                    steps.append(step);
            }
            // An array without a usable step does not end the search. The cut comes after the
            // filter, so skipped elements do not use up places.
            if (!steps.isEmpty())
                return steps.mid(0, kMaxSuggestions);
        }
    }
    // \s as the chat services' own clients read it (ideographic spaces too); \d only 0-9.
    static const QRegularExpression marker(QStringLiteral("^\\s*(?:[-*•]|[0-9]+[.、)）]?)\\s*"),
                                           QRegularExpression::UseUnicodePropertiesOption);
    QStringList steps;
    for (QString line : trimmed.split(QLatin1Char('\n'))) {
        // The pattern is tied to the line's start, so one marker goes at most: "1. 列提纲" becomes
        // "列提纲", while "- 1. x" keeps its "1. x".
        const QRegularExpressionMatch match = marker.match(line);
        if (match.hasMatch())
            line.remove(0, match.capturedLength());
        line = line.trimmed();
        // A line holding nothing but a marker is empty by now. It is dropped along with the fence
        // lines, and neither counts towards the limit.
        if (line.isEmpty() || line.startsWith(QStringLiteral("```")))
            continue;
        steps.append(line);
        if (steps.size() == kMaxSuggestions)
            break;
    }
    return steps;
}

QStringList BreakdownService::localSuggestions(const QString& title)
{
    const QString trimmed = title.trimmed();
    // The lower-cased copy is for matching only; the general steps below quote the title as it was
    // typed.
    const QString key = trimmed.toLower();
    for (const TemplateGroup& group : templateGroups()) {
        for (const QString& keyword : group.keywords) {
            if (key.contains(keyword))
                return group.steps;
        }
    }
    // No keyword matched, so the caller still gets four general steps, never an empty list.
    return {QStringLiteral("明确目标与范围：") + trimmed, QStringLiteral("收集资料 / 做准备"),
            QStringLiteral("执行核心工作"), QStringLiteral("检查、复盘与收尾")};
}
