#include "core/logic/DataModule.h"
#include "core/logic/CardServerLink.h"
#include "core/logic/Errors.h"
#include "core/logic/Secrets.h"

#include "testsupport/TestCatalog.h"

#include <QTest>
#include <memory>

using namespace core;

namespace {

// The link under test: the card server is a second catalog (on the test cluster, or a
// SQLite file standing in for it through the opener). Opens and look-ups are counted.
struct Link
{
    CardServerSettings settings;
    QString resolvesTo;                  // what the next look-up finds
    int opens = 0;
    int lookups = 0;
    ServerAddress lastAddress;
    CardServerOpener opener;
    CardServerResolver resolver;
};

std::unique_ptr<Link> linkTo(testsupport::TestCatalog& server)
{
    auto l = std::make_unique<Link>();
    Link* self = l.get();
    if (server.engine() == "postgres") {
        const ServerAddress a = testsupport::postgresServer(server.pgDatabase());
        l->settings.DServer = a.host;
        l->settings.DPort = QString::number(a.port);
        l->settings.DUser = a.user;
        l->settings.DPwd = sealSecret(a.password);
        l->settings.catalog = a.database;
        l->resolvesTo = a.host;
        l->opener = [self](const ServerAddress& where) {
            ++self->opens;
            self->lastAddress = where;
            return Db::openPostgres(where);
        };
    } else {
        l->settings.DServer = "cardserver";
        l->settings.DPort = "5999";
        l->settings.DUser = "branch";
        l->settings.DPwd = sealSecret("pw");
        l->resolvesTo = "cardserver";
        const QString file = server.sqliteFile();
        l->opener = [self, file](const ServerAddress& where) -> std::unique_ptr<Db> {
            ++self->opens;
            self->lastAddress = where;
            if (where.host != "cardserver" || where.password != "pw")
                throw DbError("无法连接数据库服务器 " + where.host);
            return Db::openSqlite(file);
        };
    }
    l->resolver = [self](const CardServerSettings&) {
        ++self->lookups;
        return self->resolvesTo;
    };
    return l;
}

// An address at which no server answers, at once (a socket folder that does not exist).
const QString kDeadAddress = QStringLiteral("/nonexistent-card-server");

} // namespace

class TstCardServer : public QObject
{
    Q_OBJECT

private slots:
    void connectOnceAndReuse_data() { testsupport::engineRows(); }
    void connectOnceAndReuse();
    void retryAfterFailure_data() { testsupport::engineRows(); }
    void retryAfterFailure();
    void refusals();
};

// The link is made once; a second call answers from the open link without touching the
// address, and what the screens send goes to the card server's catalog, bound.
void TstCardServer::connectOnceAndReuse()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog branch(engine);
    testsupport::TestCatalog server(engine);
    server.db().exec("INSERT INTO B_Client (C_ID, C_Name, CCIP) VALUES ('V1', '会员甲', :card)",
                     {{":card", "88'; DROP TABLE B_Client; --"}});
    auto link = linkTo(server);

    TDM dm;
    QString address;
    QVERIFY(ConnectCardServer(dm, link->settings, address, link->opener, link->resolver));
    QVERIFY(dm.isSocketConnected());
    QCOMPARE(address, link->resolvesTo);       // no address yet: looked up first
    QCOMPARE(link->opens, 1);
    QCOMPARE(link->lastAddress.port, link->settings.DPort.toInt());
    QCOMPARE(link->lastAddress.user, link->settings.DUser);
    QVERIFY(!isSealedSecret(link->lastAddress.password));   // opened for the server only

    address = "kept as it is";
    QVERIFY(ConnectCardServer(dm, link->settings, address, link->opener, link->resolver));
    QCOMPARE(link->opens, 1);
    QCOMPARE(link->lookups, 1);
    QCOMPARE(address, QStringLiteral("kept as it is"));

    const Row found = dm.SocketCon->one("SELECT C_Name FROM B_Client WHERE CCIP = :card",
                                        {{":card", "88'; DROP TABLE B_Client; --"}}).value();
    QCOMPARE(found.text("C_Name"), QStringLiteral("会员甲"));
    QCOMPARE(branch.db().scalar("SELECT COUNT(*) FROM B_Client WHERE C_ID = 'V1'").toInt(), 0);

    dm.closeSocketCon();
    QVERIFY(ConnectCardServer(dm, link->settings, address = link->resolvesTo, link->opener,
                              link->resolver));
    QCOMPARE(link->opens, 2);
}

// A failed attempt looks the address up again, so a later call reaches the server; a
// look-up that finds nothing leaves no address and connects nowhere.
void TstCardServer::retryAfterFailure()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    testsupport::TestCatalog server(engine);
    auto link = linkTo(server);

    std::unique_ptr<Db> socket;
    QString address = kDeadAddress;
    QVERIFY(!ConnectCardServer(socket, link->settings, address, link->opener, link->resolver));
    QVERIFY(!socket);
    QCOMPARE(link->opens, 1);
    QCOMPARE(link->lookups, 1);
    QCOMPARE(address, link->resolvesTo);

    QVERIFY(ConnectCardServer(socket, link->settings, address, link->opener, link->resolver));
    QVERIFY(socket);
    QCOMPARE(link->opens, 2);
    QCOMPARE(socket->scalar("SELECT COUNT(*) FROM B_Client").toInt(), 0);

    // The server gone from the directory: the failure leaves the address empty, and with
    // no address nothing is tried (an empty host would be this workstation's own server).
    socket.reset();
    link->resolvesTo.clear();
    address = kDeadAddress;
    QVERIFY(!ConnectCardServer(socket, link->settings, address, link->opener, link->resolver));
    QCOMPARE(address, QString());
    const int opens = link->opens;
    QVERIFY(!ConnectCardServer(socket, link->settings, address, link->opener, link->resolver));
    QCOMPARE(link->opens, opens);
    QVERIFY(!socket);
}

void TstCardServer::refusals()
{
    // A port that is no number reaches the caller as an error, before anything is tried.
    for (const QString port : {QString(), QStringLiteral("abc"), QStringLiteral("70000")}) {
        CardServerSettings s;
        s.DServer = "cardserver";
        s.DPort = port;
        std::unique_ptr<Db> socket;
        QString address = "cardserver";
        int opens = 0;
        auto opener = [&](const ServerAddress&) -> std::unique_ptr<Db> { ++opens; return nullptr; };
        QVERIFY_THROWS_EXCEPTION(Error, ConnectCardServer(socket, s, address, opener));
        QCOMPARE(opens, 0);
    }

    // The default look-up takes the host that DServer names.
    CardServerSettings s;
    QString address;
    s.DServer = "10.0.0.7:6000";
    QCOMPARE(ResolveServerIP(s, address), QStringLiteral("10.0.0.7"));
    QCOMPARE(address, QStringLiteral("10.0.0.7"));
    s.DServer = "cards.example";
    QCOMPARE(defaultCardServerAddress(s), QStringLiteral("cards.example"));
    s.DServer.clear();
    QCOMPARE(ResolveServerIP(s, address), QString());
    QCOMPARE(address, QString());
}

QTEST_MAIN(TstCardServer)
#include "tst_cardserver.moc"
