// The quick-add line reader over a fixed table of typed lines: relative days, weekdays, periods of the day,
// clock times, deadlines, calendar dates, lines with no date at all and long ones. Each iteration reads the
// whole table at a fixed moment; "phrases/s" is the figure to keep.
#include "bench_main.h"
#include "utils/clock.h"
#include "utils/nl_date_parser.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

// Wednesday 5 March 2025, 10:30, the same for every run.
class FixedClock final : public Clock {
public:
    DateTime now() const override { return DateTime::local(QDate(2025, 3, 5), QTime(10, 30)); }
};

const QStringList& phrases()
{
    static const QStringList table{
        QStringLiteral("明天下午3点面试"),
        QStringLiteral("3天后体检"),
        QStringLiteral("后天 开会"),
        QStringLiteral("大后天开会"),
        QStringLiteral("今日复盘"),
        QStringLiteral("30分钟后提醒我"),
        QStringLiteral("2 个小时后 回电话"),
        QStringLiteral("下周一开会"),
        QStringLiteral("这周一交周报"),
        QStringLiteral("星期天 爬山"),
        QStringLiteral("礼拜5 聚餐"),
        QStringLiteral("下下周二 体检"),
        QStringLiteral("今晚8点 看书"),
        QStringLiteral("明天中午1点"),
        QStringLiteral("明天凌晨 赶飞机"),
        QStringLiteral("明晚 聚餐"),
        QStringLiteral("下午3点半"),
        QStringLiteral("下午3：30"),
        QStringLiteral("9:5 站会"),
        QStringLiteral("周五前交报告"),
        QStringLiteral("截止明天 写报告"),
        QStringLiteral("周五以前，提交"),
        QStringLiteral("明天下午3点前 交"),
        QStringLiteral("DDL 周五 方案"),
        QStringLiteral("项目deadline明天"),
        QStringLiteral("最晚3点 回复"),
        QStringLiteral("2月30日开会"),
        QStringLiteral("12月25日"),
        QStringLiteral("2025年4月1日 报税"),
        QStringLiteral("4/18 交房租"),
        QStringLiteral("买牛奶"),
        QStringLiteral("给妈妈打电话"),
        QStringLiteral("整理书架和旧衣服"),
        QStringLiteral("Read chapter 3"),
        QStringLiteral("middle school 明天"),
        QStringLiteral("paddle 明天"),
        QStringLiteral("25点开会"),
        QStringLiteral("明天早上7点半 跑步 然后 吃早饭"),
        QStringLiteral("下周三下午2点到4点 部门例会，记得带电脑和上周的数据报表"),
        QStringLiteral("周五前把季度总结、预算表和下一阶段的招聘计划整理好发给所有同事"),
    };
    return table;
}

void BM_ParseQuickAddPhrases(benchmark::State& state)
{
    FixedClock clock;
    Clock::install(&clock);
    const QStringList& table = phrases();
    qsizetype dated = 0;
    for (auto _ : state) {
        dated = 0;
        for (const QString& phrase : table) {
            const ParsedQuickInput parsed = NlDateParser::parse(phrase);
            dated += parsed.scheduledAt || parsed.deadline ? 1 : 0;
            benchmark::DoNotOptimize(parsed);
        }
    }
    Clock::install(nullptr);
    // Most lines name a time; a parser that stopped reading them would show here.
    if (dated < table.size() / 2)
        state.SkipWithError("the table's dates were not read");
    state.counters["phrases/s"] =
        benchmark::Counter(double(table.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["dated"] = double(dated);
}
BENCHMARK(BM_ParseQuickAddPhrases)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksIn<QCoreApplication>(argc, argv);
}
