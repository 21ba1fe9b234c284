// The history on SQLite: schema and migrations, one record per happening
// however many workstations write it, seeks, the daily report, the purge and
// the databases it must refuse; and once on a throwaway PostgreSQL server.
#include <QtTest>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <vector>

#include "ActualDay.h"
#include "DailyReport.h"
#include "HistoryReader.h"
#include "HistorySchema.h"
#include "HistoryWriter.h"
#include "PostgresServer.h"
#include "Until.h"

using namespace Velmora;

namespace {

constexpr qint64 MinuteMs = 60 * 1000;
// 2026-12-07 00:00 local time: the day the tests record.
const qint64 DayStart = QDateTime(QDate(2026, 12, 7), QTime(0, 0)).toMSecsSinceEpoch();
// Zone 12 as that day starts (zone, time, known, source, strategy, areas): area 3 in state 1 under local control.
const ZoneMoment Midnight{12, 0, true, 1, 1, {AreaMoment{3, 2, 1, 0}}};

HistoryRecord areaState(int area, qint64 ms, int state, int source = 1, int special = 0)
{
    HistoryRecord record;
    record.zone = 12;
    record.area = area;
    record.serviceMs = ms;
    record.localMs = ms + 5;
    record.controlSource = source;
    record.state = state;
    record.specialState = special;
    return record;
}

HistoryRecord zoneState(qint64 ms, int strategy, int source = 1)
{
    HistoryRecord record = areaState(HistoryRecord::ZoneItself, ms, HistoryRecord::NoValue, source, HistoryRecord::NoValue);
    record.strategy = strategy;
    return record;
}

HistoryRecord command(qint64 ms, const QString& detail, const QString& user, int code = 0x1200)
{
    HistoryRecord record;
    record.kind = HistoryRecord::Command;
    record.zone = 12;
    record.serviceMs = ms;
    record.code = code;
    record.detail = detail;
    record.user = user;
    record.host = QStringLiteral("ws-1");
    return record;
}

// Records what a writer says from its thread, on this one.
struct WriterWatch
{
    explicit WriterWatch(HistoryWriter* writer)
    {
        QObject::connect(writer, &HistoryWriter::unavailable, &context, [this](const QString& why) { reason = why; });
        QObject::connect(writer, &HistoryWriter::warning, &context, [this](const QString& text) { warnings << text; });
    }
    QObject context;
    QString reason;
    QStringList warnings;
};

// Every record through `writers` writers at once, as that many workstations
// on one service; what they said goes to `reason`.
bool record(const HistoryUrl& url, const QVector<HistoryRecord>& records, QString* reason = nullptr, int writers = 1,
            int timeout = 10000)
{
    std::vector<std::unique_ptr<HistoryWriter>> all;
    std::vector<std::unique_ptr<WriterWatch>> watches;
    for (int i = 0; i < writers; ++i) {
        all.push_back(std::make_unique<HistoryWriter>(url));
        watches.push_back(std::make_unique<WriterWatch>(all.back().get()));
        all.back()->start();
    }
    for (const auto& writer : all)
        for (const HistoryRecord& r : records)
            writer->add(r);
    bool done = true;
    for (const auto& writer : all)
        done = writer->flush(timeout) && done;
    QCoreApplication::processEvents();
    for (int i = 0; i < writers; ++i) {
        done = done && all[i]->isAvailable();
        if (reason)
            *reason += watches[i]->reason;
    }
    return done;
}

// A history left at `version` by an older program, holding one record:
// `values` after the columns (kind, zone, area, service_ms, local_ms,
// control_source, strategy, state, special_state, detail, user_name, host, digest).
bool oldHistory(const HistoryUrl& url, int version, const QString& values, const QVariantList& bound, QString* error)
{
    bool done = false;
    {
        QSqlDatabase db = url.addDatabase(QStringLiteral("old"));
        if (url.open(&db, error) && HistorySchema::migrate(db, error, version)) {
            QSqlQuery insert(db);
            insert.prepare(QStringLiteral("INSERT INTO records (kind, zone, area, service_ms, local_ms, control_source,"
                                          " strategy, state, special_state, detail, user_name, host, digest)"
                                          " VALUES (%1)").arg(values));
            for (const QVariant& value : bound)
                insert.addBindValue(value);
            done = insert.exec();
            if (!done)
                *error = insert.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("old"));
    return done;
}

int scalar(const QString& path, const QString& sql)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(path);
    int value = -1;
    if (db.open()) {
        QSqlQuery query(db);
        if (query.exec(sql) && query.next())
            value = query.value(0).toInt();
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return value;
}

// "id actual/planned", comma-separated.
QString tallies(const QVector<DailyReport::Tally>& all)
{
    QStringList texts;
    for (const DailyReport::Tally& tally : all)
        texts << QStringLiteral("%1 %2/%3").arg(tally.id).arg(tally.actual).arg(tally.planned);
    return texts.join(QLatin1String(", "));
}

HistoryUrl sqliteUrl(const QString& path)
{
    HistoryUrl url;
    QString error;
    HistoryUrl::parse(QStringLiteral("sqlite:") + path, &url, &error);
    return url;
}

// A reader of a recorded morning, recorded once for all the tests that read it: full states every ten minutes, area 3
// changing between them.
bool openMorning(HistoryReader* reader, const QString& path, QString* error)
{
    if (QFile::exists(path))
        return reader->open(sqliteUrl(path), error);
    QVector<HistoryRecord> records;
    ZoneMoment full;
    full.zone = 12;
    full.strategy = 1;
    full.controlSource = 1;
    full.areas = {AreaMoment{3, 1, 1, 0}, AreaMoment{4, 1, 7, 0}};
    for (int m = 0; m <= 60; m += 10) {
        full.serviceMs = DayStart + 8 * 60 * MinuteMs + m * MinuteMs;
        records << full.fullStateRecord(full.serviceMs);
        // Three minutes after each full state area 3 goes to state m/10 + 2, under local control.
        records << areaState(3, full.serviceMs + 3 * MinuteMs, m / 10 + 2, 2);
        full.areas[0] = AreaMoment{3, 2, m / 10 + 2, 0};
        if (m == 20) {
            // One event moving area 4 at this full state's own time, recorded after it.
            records << areaState(4, full.serviceMs, 9);
            full.areas[1] = AreaMoment{4, 1, 9, 0};
        }
    }
    records << zoneState(DayStart + 8 * 60 * MinuteMs + 14 * MinuteMs + 3000, 4);
    return record(sqliteUrl(path), records, error) && reader->open(sqliteUrl(path), error);
}

} // namespace

class TestHistory : public QObject
{
    Q_OBJECT

private slots:
    void urls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("shown");
        QTest::newRow("sqlite") << "sqlite:/tmp/h.db" << true << "sqlite:/tmp/h.db";
        QTest::newRow("sqlite without a file") << "sqlite:" << false << "";
        QTest::newRow("postgres, password not shown")
            << "postgresql://ops:secret@db.centre:6543/history" << true << "postgresql://ops@db.centre:6543/history";
        QTest::newRow("postgres default port") << "postgresql://ops@db/history" << true << "postgresql://ops@db:5432/history";
        QTest::newRow("postgres without a database") << "postgresql://ops@db:5432/" << false << "";
        QTest::newRow("unknown scheme") << "mysql://ops@db/history" << false << "";
    }
    void urls()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, shown);
        HistoryUrl url;
        QString error;
        QCOMPARE(HistoryUrl::parse(text, &url, &error), valid);
        QCOMPARE(error.isEmpty(), valid);
        if (valid)
            QCOMPARE(url.text(), shown);
    }

    void migrations_data()
    {
        QTest::addColumn<int>("startVersion");
        QTest::newRow("new file") << 0;
        // From the previous version: the words test.
        QTest::newRow("first version") << 1;
    }
    void migrations()
    {
        QFETCH(int, startVersion);
        const QString path = m_dir.filePath(QStringLiteral("migrate-%1.sqlite").arg(startVersion));
        const HistoryUrl url = sqliteUrl(path);
        QString error;
        if (startVersion > 0) {
            QVERIFY2(oldHistory(url, startVersion, QStringLiteral("1, 12, 3, ?, ?, 1, -1, 2, 0, '', '', '', 'kept'"),
                                {DayStart, DayStart}, &error),
                     qPrintable(error));
        }
        QString reason;
        QVERIFY2(record(url, {areaState(4, DayStart, 1)}, &reason), qPrintable(reason));
        QCOMPARE(scalar(path, QStringLiteral("SELECT version FROM history_schema")), HistorySchema::latestVersion());
        QCOMPARE(scalar(path, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'records_seek'")), 1);
        QCOMPARE(scalar(path, QStringLiteral("SELECT COUNT(*) FROM records")), startVersion > 0 ? 2 : 1);
        QCOMPARE(scalar(path, QStringLiteral("SELECT COUNT(*) FROM pragma_journal_mode WHERE journal_mode = 'wal'")), 1);
    }

    void wordsBecomeCodes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("keptDetail");
        QTest::newRow("not connected") << 4 << "not connected" << 0 << "";
        QTest::newRow("connecting") << 4 << "connecting" << 1 << "";
        QTest::newRow("linked") << 4 << "linked" << 3 << "";
        QTest::newRow("not answering") << 4 << "connected, not answering" << 2 << "";
        QTest::newRow("hash mismatch keeps its hashes")
            << 4 << "hash mismatch: service hash 0a0b, file hash 0c0d" << 4 << "service hash 0a0b, file hash 0c0d";
        QTest::newRow("link in another language") << 4 << "связь установлена" << -1 << "связь установлена";
        QTest::newRow("a command keeps its words") << 3 << "GET_STATE → done" << -1 << "GET_STATE → done";
        QTest::newRow("an event's words are no link's") << 2 << "linked" << -1 << "linked";
    }
    // A history of the version before codes: links written in English words
    // become their status numbers, anything else keeps its words.
    void wordsBecomeCodes()
    {
        QFETCH(int, kind);
        QFETCH(QString, detail);
        QFETCH(int, code);
        QFETCH(QString, keptDetail);
        const QString path = m_dir.filePath(QStringLiteral("words-%1.sqlite").arg(QTest::currentDataTag()));
        const HistoryUrl url = sqliteUrl(path);
        QString reason;
        QVERIFY2(oldHistory(url, HistorySchema::latestVersion() - 1,
                            QStringLiteral("?, 12, -1, ?, ?, -1, -1, -1, -1, ?, 'anna', 'ws-1', 'old'"),
                            {kind, DayStart, DayStart, detail}, &reason),
                 qPrintable(reason));
        QVERIFY2(record(url, {}, &reason), qPrintable(reason));
        HistoryReader reader;
        QVERIFY2(reader.open(url, &reason), qPrintable(reason));
        const QVector<HistoryRecord> records = reader.records(12, HistoryRecord::Kind(kind), DayStart - 1, DayStart);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().code, code);
        QCOMPARE(records.first().detail, keptDetail);
    }

    void oneRecordPerHappening_data()
    {
        QTest::addColumn<HistoryRecord>("first");
        QTest::addColumn<HistoryRecord>("second");
        QTest::addColumn<int>("records");
        HistoryRecord other = areaState(3, DayStart, 2);
        other.localMs += 700;
        other.user = QStringLiteral("anna");
        other.host = QStringLiteral("ws-2");
        QTest::newRow("one event seen by two workstations") << areaState(3, DayStart, 2) << other << 1;
        QTest::newRow("two areas at one time") << areaState(3, DayStart, 2) << areaState(4, DayStart, 2) << 2;
        QTest::newRow("one area, two states at one time") << areaState(3, DayStart, 2) << areaState(3, DayStart, 5) << 2;
        QTest::newRow("one area, one state, two times") << areaState(3, DayStart, 2) << areaState(3, DayStart + 1, 2) << 2;
        QTest::newRow("two commands at one time")
            << command(DayStart, QStringLiteral("SET_STRATEGY 2"), QStringLiteral("anna"))
            << command(DayStart, QStringLiteral("SET_STRATEGY 3"), QStringLiteral("ivan")) << 2;
        QTest::newRow("one command, two results")
            << command(DayStart, QStringLiteral("SET_STRATEGY 2"), QStringLiteral("anna"))
            << command(DayStart, QStringLiteral("SET_STRATEGY 2"), QStringLiteral("anna"), 0x1201) << 2;
    }
    void oneRecordPerHappening()
    {
        QFETCH(HistoryRecord, first);
        QFETCH(HistoryRecord, second);
        QFETCH(int, records);
        const QString path = m_dir.filePath(QStringLiteral("twice-%1.sqlite").arg(QTest::currentDataTag()));
        QString reason;
        QVERIFY2(record(sqliteUrl(path), {first, second}, &reason, 2), qPrintable(reason));
        QCOMPARE(scalar(path, QStringLiteral("SELECT COUNT(*) FROM records")), records);
    }

    void seek_data()
    {
        QTest::addColumn<int>("secondsAfterEight");
        QTest::addColumn<QString>("moment"); // "strategy, area 3 state/source, area 4 state"
        QTest::newRow("before anything") << -60 << "unknown: -1, -1/-1, -1";
        QTest::newRow("just before a change") << 179 << "1, 1/1, 7";
        QTest::newRow("on the change") << 180 << "1, 2/2, 7";
        QTest::newRow("strategy changed between full states") << 14 * 60 + 4 << "4, 3/2, 7";
        QTest::newRow("a change at a full state's own time") << 20 * 60 << "1, 3/2, 9";
        QTest::newRow("long after the last record") << 5 * 3600 << "1, 8/2, 9";
    }
    void seek()
    {
        QFETCH(int, secondsAfterEight);
        QFETCH(QString, moment);
        HistoryReader reader;
        QString error;
        QVERIFY2(openMorning(&reader, m_dir.filePath(QStringLiteral("morning.sqlite")), &error), qPrintable(error));
        const ZoneMoment seen = reader.momentAt(12, DayStart + 8 * 3600 * 1000LL + secondsAfterEight * 1000LL);
        const auto area = [&seen](int id) { return seen.area(id) ? *seen.area(id) : AreaMoment(); };
        QCOMPARE(QStringLiteral("%1%2, %3/%4, %5").arg(seen.known ? "" : "unknown: ").arg(seen.strategy)
                     .arg(area(3).state).arg(area(3).controlSource).arg(area(4).state), moment);
    }

    void changes()
    {
        HistoryReader reader;
        QString error;
        QVERIFY2(openMorning(&reader, m_dir.filePath(QStringLiteral("morning.sqlite")), &error), qPrintable(error));
        const qint64 eight = DayStart + 8 * 3600 * 1000LL;
        qint64 first = 0, last = 0;
        QVERIFY(reader.span(12, &first, &last));
        QCOMPARE((QList<qint64>{reader.nextChange(12, eight), reader.nextChange(12, eight + 3 * MinuteMs),
                                reader.previousChange(12, eight + 13 * MinuteMs),
                                reader.previousChange(12, eight + 3 * MinuteMs), first, last}),
                 (QList<qint64>{eight + 3 * MinuteMs, eight + 13 * MinuteMs, eight + 3 * MinuteMs, -1, eight,
                                eight + 63 * MinuteMs}));
        QVERIFY(!reader.span(99, &first, &last));
        QCOMPARE(reader.zones(), QVector<int>{12});
    }

    void dailyReport()
    {
        // Ten minutes of a day: strategy 1 planned throughout, area 3 planned in
        // state 1 then 2 from minute 5. At 00:02:30 anna sets strategy 2 (area 3
        // goes to state 9 under central control); at 00:07:00 the zone is back.
        DailyPlan plan;
        plan.dayStartMs = DayStart;
        plan.minutes = 10;
        plan.strategy = QVector<int>(10, 1);
        plan.areaStates[3] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
        const QVector<HistoryRecord> changes{
            zoneState(DayStart + 150000, 2), areaState(3, DayStart + 150000, 9, 1),
            areaState(3, DayStart + 5 * MinuteMs, 2, 2), zoneState(DayStart + 7 * MinuteMs, 1)};
        const QVector<HistoryRecord> commands{command(DayStart + 60000, QStringLiteral("GET_STATE"), QStringLiteral("ivan")),
                                              command(DayStart + 149000, QStringLiteral("SET_STRATEGY 2"), QStringLiteral("anna"))};
        const DailyReport report = DailyReport::compute(Midnight, changes, commands, plan);
        // Minutes 0-2 strategy 1, 3-6 strategy 2, 7-9 strategy 1.
        QCOMPARE(tallies(report.strategies()), QStringLiteral("1 6/10, 2 4/0"));
        QCOMPARE(report.strategyDifferentMinutes(), 4);
        // Area 3: state 1 minutes 0-2, 9 minutes 3-4, 2 from 5; local 0-2 and 5-9, central 3-4.
        QCOMPARE(report.areas().size(), 1);
        const DailyReport::Area& area = report.areas().at(0);
        QCOMPARE(tallies(area.states), QStringLiteral("1 3/5, 2 5/5, 9 2/0"));
        QCOMPARE(area.sourceMinutes, (QMap<int, int>{{1, 2}, {2, 8}}));
        QCOMPARE(area.differentMinutes, 2);
        QCOMPARE(report.causes().size(), 1);
        QCOMPARE(report.causes().at(0).user, QStringLiteral("anna"));
        // The command's line of the text and the CSV is inspectReport's; the areas' rows are this zone's.
        for (const char* row : {"state,3,9,2,0,,,,", "control_source,3,2,8,,,,,"})
            QVERIFY2(report.csv().contains(QLatin1String(row)), qPrintable(report.csv()));
    }

    void actualDay_data()
    {
        // "start-end:id" per interval, "-" for nothing recorded; area -1 is the strategy.
        QTest::addColumn<bool>("startKnown");
        QTest::addColumn<int>("area");
        QTest::addColumn<QString>("expected");
        QTest::newRow("strategy") << true << -1 << "0-3:1 3-7:2 7-10:1";
        QTest::newRow("strategy, nothing before the first change") << false << -1 << "0-3:- 3-7:2 7-10:1";
        QTest::newRow("area, a change inside a minute counts from the next") << true << 3 << "0-3:1 3-5:9 5-8:2 8-10:4";
        QTest::newRow("area first seen during the day") << true << 5 << "0-4:- 4-8:6 8-10:4";
        QTest::newRow("area the history never saw") << true << 8 << "0-10:-";
    }
    // Ten minutes as in the daily report, and a full state at minute 8 that
    // corrects what a lost change left wrong.
    void actualDay()
    {
        QFETCH(bool, startKnown);
        QFETCH(int, area);
        QFETCH(QString, expected);
        ZoneMoment corrected;
        corrected.zone = 12;
        corrected.serviceMs = DayStart + 8 * MinuteMs;
        corrected.strategy = 1;
        corrected.areas = {AreaMoment{3, 1, 4, 0}, AreaMoment{5, 1, 4, 0}};
        QVector<HistoryRecord> changes{zoneState(DayStart + 150000, 2), areaState(3, DayStart + 150000, 9, 1),
                                       areaState(5, DayStart + 4 * MinuteMs, 6), areaState(3, DayStart + 5 * MinuteMs, 2, 2),
                                       zoneState(DayStart + 7 * MinuteMs, 1), corrected.fullStateRecord(0)};
        if (!startKnown)
            changes.remove(1); // area 3's first change: it is known from the start row only
        const ZoneMoment nothingKnown{12, 0, false, HistoryRecord::NoValue, HistoryRecord::NoValue, {}};
        const ActualDay day = ActualDay::compute(startKnown ? Midnight : nothingKnown, changes, DayStart, 10);
        QStringList intervals;
        for (const DayInterval& i : area < 0 ? day.strategies() : day.states(area)) {
            intervals << QStringLiteral("%1-%2:%3").arg(i.start).arg(i.end).arg(
                i.id == HistoryRecord::NoValue ? QStringLiteral("-") : QString::number(i.id));
        }
        QCOMPARE(intervals.join(QLatin1Char(' ')), expected);
    }

    void inspectReport_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("expected");
        // North plans Day (1) 06:00-22:00 and Night (2) otherwise; anna's command
        // brought Night at 12:00:00.5 until 13:00: minute 12:00 began on Day, so
        // 59 minutes off plan.
        QTest::newRow("text") << "text"
                              << QStringList{"Zone 7 \"North\" on 2026-12-07", "1 \"Day\": 901 / 960",
                                             "2 \"Night\": 539 / 480", "off plan: 59 minutes",
                                             "12:00:00 anna@ws-1: SET_STRAT 2 60 → >OK (4608)"};
        QTest::newRow("csv") << "csv"
                             << QStringList{"strategy,,1,901,960,,,,", "strategy,,2,539,480,,,,",
                                            "strategy_off_plan,,,59,,,,,", "command,,4608,,,", ",anna,ws-1,SET_STRAT 2 60"};
    }
    void inspectReport()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, expected);
        const QString path = m_dir.filePath(QStringLiteral("north-day.sqlite"));
        const qint64 hour = 60 * MinuteMs;
        if (!QFile::exists(path)) {
            QVector<HistoryRecord> day{zoneState(DayStart, 2),           zoneState(DayStart + 6 * hour, 1),
                                       zoneState(DayStart + 12 * hour + 500, 2), zoneState(DayStart + 13 * hour, 1),
                                       zoneState(DayStart + 22 * hour, 2),
                                       command(DayStart + 12 * hour, QStringLiteral("SET_STRAT 2 60"), QStringLiteral("anna"))};
            for (HistoryRecord& record : day)
                record.zone = 7;
            QVERIFY(record(sqliteUrl(path), day));
        }
        QProcess inspect;
        inspect.start(QStringLiteral(VELMORA_BIN_DIR "/velmora-inspect"), {"--history", "sqlite:" + path, "--report",
                      "2026-12-07", "--format", format, VELMORA_EXAMPLES "/north.xtsc"});
        QVERIFY(inspect.waitForFinished(60000));
        const QString output = QString::fromUtf8(inspect.readAllStandardOutput());
        QVERIFY2(inspect.exitCode() == 0, qPrintable(inspect.readAllStandardError()));
        for (const QString& line : expected)
            QVERIFY2(output.contains(line), qPrintable(output));
    }

    void purge()
    {
        const QString path = m_dir.filePath(QStringLiteral("purge.sqlite"));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 day = 24 * 3600 * 1000LL;
        QVector<HistoryRecord> records;
        // More old records than one small delete takes.
        for (int i = 0; i < HistoryWriter::PurgeChunk * 2 + 7; ++i)
            records << areaState(i, now - 40 * day - i, 1);
        records << areaState(1, now - 20 * day, 1) << areaState(2, now, 1);
        QVERIFY(record(sqliteUrl(path), records));
        QCOMPARE(scalar(path, QStringLiteral("SELECT COUNT(*) FROM records")), records.size());

        HistoryWriter writer(sqliteUrl(path));
        writer.setRetentionDays(30);
        writer.start();
        QVERIFY(until([&] { return scalar(path, QStringLiteral("SELECT COUNT(*) FROM records")) == 2; }, 10000));
    }

    void overflowDropsOldestAndSaysSo()
    {
        const QString path = m_dir.filePath(QStringLiteral("overflow.sqlite"));
        HistoryWriter writer(sqliteUrl(path));
        WriterWatch watch(&writer);
        writer.setQueueLimit(2 * HistoryWriter::BatchSize + HistoryWriter::BatchSize / 2);
        // Not started yet: nothing drains the queue, as when the database stalls.
        const int total = 5 * HistoryWriter::BatchSize + 10;
        for (int i = 0; i < total; ++i)
            writer.add(areaState(1, DayStart + i, 1));
        QCOMPARE(writer.lost(), qint64(3 * HistoryWriter::BatchSize));
        writer.start();
        QVERIFY(writer.flush(10000));
        QVERIFY(until([&] { return !watch.warnings.isEmpty(); }));
        QCOMPARE(watch.warnings.size(), 1);
        QVERIFY2(watch.warnings.first().contains(QString::number(3 * HistoryWriter::BatchSize)), qPrintable(watch.warnings.first()));
        QCOMPARE(scalar(path, QStringLiteral("SELECT COUNT(*) FROM records")), total - 3 * HistoryWriter::BatchSize);
        // The newest were kept.
        QCOMPARE(scalar(path, QStringLiteral("SELECT MIN(service_ms) - %1 FROM records").arg(DayStart)),
                 3 * HistoryWriter::BatchSize);
    }

    void refusedDatabases_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reasonPart");
        QTest::newRow("locked by another program") << "locked" << "locked";
        QTest::newRow("read-only database") << "readonly" << "readonly";
        QTest::newRow("newer schema") << "newer" << "newer than this program";
        QTest::newRow("folder cannot be made") << "nofolder" << "cannot create the folder";
        // A file that is no database: the workstation's history test, through its window.
    }
    void refusedDatabases()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reasonPart);
        const QString path = m_dir.filePath(kind + QStringLiteral(".sqlite"));
        HistoryUrl url = sqliteUrl(path);
        QVERIFY(record(url, {areaState(1, DayStart, 1)}));
        const auto dropHolder = qScopeGuard([] { QSqlDatabase::removeDatabase(QStringLiteral("holder")); });
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(path);
        QVERIFY(holder.open());
        if (kind == QLatin1String("locked")) {
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        } else if (kind == QLatin1String("readonly")) {
            // SQLite refuses the writes itself, for root too (file permissions would not).
            holder.close();
            url = sqliteUrl(QStringLiteral("file:%1?mode=ro").arg(path));
        } else if (kind == QLatin1String("newer")) {
            QVERIFY(QSqlQuery(holder).exec(QStringLiteral("UPDATE history_schema SET version = 99")));
        } else if (kind == QLatin1String("nofolder")) {
            // A plain file where the folder should be.
            url = sqliteUrl(path + QStringLiteral("/inside/history.sqlite"));
        }
        // Refused as it is opened, before any record comes.
        HistoryWriter writer(url);
        WriterWatch watch(&writer);
        writer.start();
        QVERIFY(until([&] { return !watch.reason.isEmpty(); }, 10000));
        QVERIFY2(watch.reason.contains(reasonPart, Qt::CaseInsensitive), qPrintable(watch.reason));
        QVERIFY2(watch.reason.contains(url.text()), qPrintable(watch.reason));
    }

    void postgres()
    {
        PostgresServer server;
        QString why;
        if (!server.start(&why))
            QSKIP(qPrintable(QStringLiteral("no PostgreSQL server for the test: %1").arg(why)));
        HistoryUrl url;
        QString error;
        QVERIFY(HistoryUrl::parse(server.url(), &url, &error));
        QVector<HistoryRecord> records;
        for (int m = 0; m < 30; ++m)
            records << areaState(3, DayStart + m * MinuteMs, m % 4);
        ZoneMoment full;
        full.zone = 12;
        full.serviceMs = DayStart;
        full.strategy = 1;
        for (int id = 1; id <= 1000; ++id)
            full.areas << AreaMoment{id, 1, 1, 0};
        records << full.fullStateRecord(0);
        QVERIFY2(record(url, records, &error, 2, 20000), qPrintable(error));
        HistoryReader reader;
        QVERIFY2(reader.open(url, &error), qPrintable(error));
        QCOMPARE(reader.records(12, HistoryRecord::State, DayStart - 1, DayStart + 3600000).size(), 30);
        const ZoneMoment moment = reader.momentAt(12, DayStart + 10 * MinuteMs + 1);
        QCOMPARE(moment.areas.size(), 1000);
        QCOMPARE(moment.area(3)->state, 10 % 4);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestHistory)
#include "tst_history.moc"
