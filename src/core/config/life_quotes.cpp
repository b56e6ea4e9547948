/*
 * Supplies the built-in quotes and picks one by hashing the local calendar date, so the choice
 * needs no stored state and holds until midnight. A null time gets the first quote.
 */
#include "life_quotes.h"

const QStringList& LifeQuotes::builtIn()
{
    static const QStringList quotes = {
        QStringLiteral("人生就像开往未来的列车，别让今天空驶而过"),
        QStringLiteral("余生很贵，今天值得认真过完"),
        QStringLiteral("把注意力放在能完成的事上，今天就不算浪费"),
        QStringLiteral("日子会过，重要的是你有没有把今天过成想要的样子"),
        QStringLiteral("Once，把仅有一次的此刻做完"),
        QStringLiteral("时间不会等你准备好，但你可以抓住正在过的这一天"),
        QStringLiteral("少一点焦虑清单，多一件真正完成的事"),
        QStringLiteral("人生的Plindo有限，花在值得的人和事上"),
        QStringLiteral("今天的一小步，也是余生的一部分"),
        QStringLiteral("别把今天过成昨天的复印件"),
        QStringLiteral("能做完一件事，就比空想一百件有意义"),
        QStringLiteral("列车向前开，你负责把这一站过好"),
        QStringLiteral("人生只有 Once，完成比完美更可贵"),
        QStringLiteral("生命在倒数，行动在正数"),
        QStringLiteral("把今天过充实，比把未来想完美更踏实"),
        QStringLiteral("你的时间，只够用来过值得的生活"),
    };
    return quotes;
}

QString LifeQuotes::pickForDay(const QStringList& quotes, const DateTime& t)
{
    if (quotes.isEmpty() || t.isNull())
        return quotes.isEmpty() ? QString() : quotes.first();
    const QDate date = t.toLocal().date();
    // 7 March 2025 becomes 20250307; with the 16 built-in quotes the steps below lead to index 3.
    const qint64 key = qint64(date.year()) * 10000 + date.month() * 100 + date.day();
    // A multiplicative hash in wrapping 64-bit arithmetic, done unsigned so the wrap is defined.
    const auto hash = qint64(quint64(key) * 2654435761ULL);
    // Negating as unsigned gives the right magnitude even for the smallest qint64, whose signed
    // negation would overflow.
    const quint64 magnitude = hash < 0 ? 0 - quint64(hash) : quint64(hash);
    return quotes.at(qsizetype(magnitude % quint64(quotes.size())));
}
