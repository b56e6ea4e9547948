/*
 * Checks which date-time texts are read and which are refused, close to the form the program
 * writes itself. Each row goes through the reader for strings and the reader for UTF-8 bytes, and
 * the two have to agree on acceptance, text, instant and offset. A change to one reader that the
 * other does not follow shows up here.
 */
#include "test_registry.h"
#include "utils/date_time.h"

#include <QTest>

// The form the program writes is read by a fast path of its own; these rows pin it to the general reader.
class TstDateTimeWrittenForm : public QObject {
    Q_OBJECT
private slots:
    void reads_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("written"); // empty: refused
        // Blanks around the text are dropped, while other text after it is refused further down.
        QTest::addRow("padded by blanks") << "  2025-03-01T09:30:00.000  "
                                          << "2025-03-01T09:30:00.000";
        QTest::addRow("one fraction digit") << "2025-03-01T09:30:00.5"
                                            << "2025-03-01T09:30:00.500";
        // Nine digits are accepted, but what follows the sixth is cut off.
        QTest::addRow("nine fraction digits") << "2025-03-01T09:30:00.123456789Z"
                                              << "2025-03-01T09:30:00.123456Z";
        QTest::addRow("lower-case z") << "2025-03-01T09:30:00z"
                                      << "2025-03-01T09:30:00.000Z";
        QTest::addRow("blank before Z") << "2025-03-01T09:30:00 Z"
                                        << "2025-03-01T09:30:00.000Z";
        QTest::addRow("leap day") << "2024-02-29"
                                  << "2024-02-29T00:00:00.000";
        QTest::addRow("year 0001") << "0001-01-01T00:00:00.000"
                                   << "0001-01-01T00:00:00.000";
        // A year beyond four digits is read with a plus sign and written without one.
        QTest::addRow("six-digit year") << "+12025-03-01T00:00:00"
                                        << "12025-03-01T00:00:00.000";
        QTest::addRow("not a leap year") << "2025-02-29"
                                         << "";
        // Hour 24 is refused, not taken as midnight of the next day.
        QTest::addRow("hour 24") << "2025-02-01T24:00:00"
                                 << "";
        QTest::addRow("minute 60") << "2025-02-01T10:60:00.000"
                                   << "";
        QTest::addRow("point without digits") << "2025-02-01T10:00:00.Z"
                                              << "";
        QTest::addRow("lower-case t") << "2025-02-01t10:00:00"
                                      << "";
        QTest::addRow("letters in the date") << "2025-0a-01"
                                             << "";
        QTest::addRow("trailing text") << "2025-02-01T10:00:00.000Zx"
                                       << "";
        // The last digit of the day is a Unicode digit but not an ASCII one. A test such as
        // QChar::isDigit would let it through.
        QTest::addRow("full-width digit") << "2025-02-0１T10:00:00.000"
                                          << "";
        QTest::addRow("year 9999") << "9999-12-31T23:59:59.999"
                                   << "9999-12-31T23:59:59.999";
    }
    void reads()
    {
        QFETCH(QString, input);
        QFETCH(QString, written);
        const auto dt = DateTime::parse(input);
        // A refused text gives a null string here, which QString treats as equal to the empty
        // string in the row.
        QCOMPARE(dt ? dt->toIsoString() : QString(), written);
        // Read from UTF-8 bytes (stored lists), the same value in the same form.
        const auto fromBytes = DateTime::parseUtf8(input.toUtf8());
        // Has to come before the block below, which dereferences the second result on the strength
        // of the first.
        QCOMPARE(fromBytes.has_value(), dt.has_value());
        if (dt) {
            QCOMPARE(fromBytes->toIsoString(), dt->toIsoString());
            // Local texts show no offset, so equal texts alone would not prove the same instant.
            QCOMPARE(fromBytes->toMicrosSinceEpoch(), dt->toMicrosSinceEpoch());
            QCOMPARE(fromBytes->offsetFromUtc(), dt->offsetFromUtc());
        }
    }
};

PLINDO_TEST(TstDateTimeWrittenForm)
#include "tst_date_time_written_form.moc"
