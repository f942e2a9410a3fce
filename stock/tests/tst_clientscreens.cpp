/*
 * Drives the client, card, batch and card settings screens with simulated keys and clicks, then
 * checks the prompts shown and the rows left in the database. A test first builds an Env, which
 * supplies the database, the prompt texts and the card reader, and then opens a form on it. The
 * choice of reader decides the path of a card link: without one the form asks for a swiped text,
 * with the simulated one it opens the card writing dialog. Answers to modal dialogs and
 * confirmations are queued before the click that needs them, because that click returns only after
 * the dialog has closed.
 */
#include "core/logic/MifareCard.h"
#include "core/screens/DataGrid.h"
#include "core/screens/FunctionRegistry.h"
#include "platform/logic/CardReader.h"
#include "stock/logic/Clients.h"
#include "stock/screens/RegisterScreens.h"
#include "stock/screens/UBaseClient.h"
#include "stock/screens/UBaseCreateVIP.h"
#include "stock/screens/UBaseOpeVIPCard.h"
#include "stock/screens/UBaseVIPMoneySet.h"
#include "testsupport/ScreenDriver.h"
#include "testsupport/ScreenEnvironment.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using namespace stock;
using core::Db;
using testsupport::typeKeys;
using testsupport::whenModal;

namespace {

// In binary this is bits 1 to 11 set and bit 0 clear.
constexpr int kFullMask = 4094;

// Prompt texts are keyed by message number, so a test can compare the exact wording a screen
// shows. A prompt that a new test expects needs its number and text in this list.
class Env : public testsupport::ScreenEnvironment
{
public:
    explicit Env(const QString& engine, std::shared_ptr<platform::CardReader> reader)
        : ScreenEnvironment(engine, {{"1029", "保存成功！"}, {"1030", "保存失败！"}, {"1031", "确定要删除当前记录吗？"},
                                     {"1123", "卡初始化成功！"}, {"1125", "写卡成功！"}, {"1168", "请先保存当前正在修改的资料！"},
                                     {"1169", "请输入卡号！"}, {"1170", "请输入客户名称！"}, {"1173", "此卡已经被其他客户使用！"},
                                     {"1174", "此客户已经关联过卡，是否重新关联？"}, {"1175", "卡关联成功！"},
                                     {"1176", "卡关联失败！"}, {"1182", "此卡号已经存在！"}, {"1196", "找不到此会员！"},
                                     {"1183", "此卡已经是会员卡，请换一张卡！"}, {"1163", "请选择会员类型！"},
                                     {"1172", "此团体还没有协议内容！"}, {"1061", "请先保存团体资料，再增加团员！"}})
    {
        // The reader is shared by the whole process, so the one it replaces is kept for the
        // destructor to put back.
        m_old = platform::installCardReader(std::move(reader));
        registerScreens();
    }
    ~Env() { platform::installCardReader(m_old); }
    // With no prompt shown yet the index is -1 and value() returns an empty string, so a
    // comparison fails instead of reading out of range.
    QString last() { return prompter().texts().value(prompter().texts().size() - 1); }

private:
    std::shared_ptr<platform::CardReader> m_old;
};

// Waits until the window is exposed, since simulated input needs a shown form. A failed QVERIFY in
// here leaves only this helper and the calling test runs on, though it is already marked as
// failed.
template <class Form>
void open(Form& form)
{
    form.setRightsMask(kFullMask);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
}

void click(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// On the box's indicator: a check box takes clicks on its indicator and text only.
void clickBox(QCheckBox* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Steps down one entry at a time as a user would. A box with no choice starts at -1, so two
// entries take two presses; an empty box takes none, because -1 is not below -1.
void chooseLast(QComboBox* box)
{
    box->setFocus();
    while (box->currentIndex() < box->count() - 1)
        QTest::keyClick(box, Qt::Key_Down);
}

// Looks on the page the form shows now, so the same column name can give another editor after a
// tab change. The result is null when that editor is not a line edit.
QLineEdit* line(TFrmBaseClient& f, const char* column)
{
    return qobject_cast<QLineEdit*>(f.editor(f.page(), QString::fromLatin1(column)));
}

// The card swipe dialog that opens next gets `text` typed and Enter.
void swipeNext(const QString& text)
{
    // The text is captured by value because the handler runs later, after this function has
    // returned.
    whenModal([text](QDialog* d) {
        auto* box = d->findChild<QLineEdit*>(QStringLiteral("edtCard"));
        QVERIFY(box);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    });
}

} // namespace

class TstClientScreens : public QObject
{
    Q_OBJECT
private slots:
    void addSaveAndLinkACard_data() { testsupport::engineRows(); }
    void addSaveAndLinkACard();
    void groupPageShowsEachGroupsMembers_data() { testsupport::engineRows(); }
    void groupPageShowsEachGroupsMembers();
    void cardDialogWritesTheMembersKey_data() { testsupport::engineRows(); }
    void cardDialogWritesTheMembersKey();
    void batchGenerateAndSave_data() { testsupport::engineRows(); }
    void batchGenerateAndSave();
    void cardSettingsKeepTheKeySealed_data() { testsupport::engineRows(); }
    void cardSettingsKeepTheKeySealed();
};

// The file on a station without a Mifare reader: F2 adds a member, typing fills it, F4
// saves it; "写卡关联" links a swiped card text, refusing one another customer holds.
void TstClientScreens::addSaveAndLinkACard()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine, std::make_shared<platform::NoCardReader>());
    Db& db = env.db();
    // This one customer serves both refusals below: its number V0001 for the save and its card
    // text HELD for the link.
    db.exec("INSERT INTO B_Client (C_ID, C_Name, iType, CCIP) VALUES ('V0001', '老会员', 3, 'HELD')");
    TFrmBaseClient form;
    open(form);
    QCOMPARE(form.shownRows(), 1);

    QTest::keyClick(&form, Qt::Key_F2);
    // The unsaved row counts as shown, so the form has two rows while the table still has one.
    QCOMPARE(form.shownRows(), 2);
    QTest::keyClick(&form, Qt::Key_F4);
    QCOMPARE(env.last(), QStringLiteral("请输入卡号！"));
    // Typed in lower case and still refused below as a duplicate of V0001, so the case of the
    // letters must not let a number in twice.
    typeKeys(line(form, "C_ID"), "v0001");
    typeKeys(line(form, "C_Name"), QStringLiteral("王五"));
    // Another new row while this one is not saved is refused.
    QTest::keyClick(&form, Qt::Key_F2);
    QCOMPARE(env.last(), QStringLiteral("请先保存当前正在修改的资料！"));
    QTest::keyClick(&form, Qt::Key_F4);
    QCOMPARE(env.last(), QStringLiteral("此卡号已经存在！"));
    // The refused save has written nothing.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client").toInt(), 1);
    line(form, "C_ID")->clear();
    typeKeys(line(form, "C_ID"), "V0002");
    QTest::keyClick(&form, Qt::Key_F4);
    QCOMPARE(env.last(), QStringLiteral("保存成功！"));
    // Neither iType nor UseState was typed: 3 and 使用 come with the new row.
    const core::Row saved = *db.one("SELECT Aut_ID, C_Name, iType, UseState FROM B_Client WHERE C_ID = 'V0002'");
    QCOMPARE(saved.text("C_Name"), QStringLiteral("王五"));
    QCOMPARE(saved.integer("iType"), 3);
    QCOMPARE(saved.text("UseState"), QStringLiteral("使用"));
    // After the save the row carries the key the database gave it, and the card link below works
    // on that row.
    QCOMPARE(form.rows().at(form.currentIndex()).key, saved.integer("Aut_ID"));

    // The swipe of a new card already refuses a text a customer holds.
    swipeNext("HELD");
    click(form.btnWriteCard);
    QCOMPARE(env.last(), QStringLiteral("此卡已经是会员卡，请换一张卡！"));
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client WHERE CCIP = 'HELD'").toInt(), 1);
    swipeNext("NEW-CARD");
    click(form.btnWriteCard);
    QCOMPARE(env.last(), QStringLiteral("卡关联成功！"));
    QCOMPARE(db.scalar("SELECT CCIP FROM B_Client WHERE C_ID = 'V0002'").toString(), QStringLiteral("NEW-CARD"));
    QCOMPARE(line(form, "CCIP")->text(), QStringLiteral("NEW-CARD"));
    // A second link asks first; "no" leaves the card as it was.
    env.prompter().queueConfirm(false);
    swipeNext("OTHER");
    click(form.btnWriteCard);
    QCOMPARE(db.scalar("SELECT CCIP FROM B_Client WHERE C_ID = 'V0002'").toString(), QStringLiteral("NEW-CARD"));

    // The state radios: 使用 shows every row, like 全部.
    db.exec("UPDATE B_Client SET UseState = '停用' WHERE C_ID = 'V0001'");
    click(form.btnCancel);
    QTest::mouseClick(form.rbStop, Qt::LeftButton, {}, QPoint(6, form.rbStop->height() / 2));
    QCOMPARE(form.shownRows(), 1);
    QTest::mouseClick(form.rbUse, Qt::LeftButton, {}, QPoint(6, form.rbUse->height() / 2));
    QCOMPARE(form.shownRows(), 2);
    form.close();
}

void TstClientScreens::groupPageShowsEachGroupsMembers()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine, std::make_shared<platform::NoCardReader>());
    Db& db = env.db();
    const qint64 a = db.insert("INSERT INTO B_Client (C_ID, C_Name, iType) VALUES ('T01', '甲团', 2) RETURNING Aut_ID");
    const qint64 b = db.insert("INSERT INTO B_Client (C_ID, C_Name, iType) VALUES ('T02', '乙团', 2) RETURNING Aut_ID");
    // Two members for the first group and one for the second, so a list left over from the other
    // group differs in length as well as in names.
    db.exec("INSERT INTO B_ClientList (B_ClientAut_ID, MName) VALUES (:a, '张'), (:a, '李'), (:b, '王')", {{":a", a}, {":b", b}});
    TFrmBaseClient form;
    open(form);
    QTabBar* tabs = form.pcMain->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
    QCOMPARE(form.page(), 2);
    QCOMPARE(form.shownRows(), 2);
    // Finds the cell through its column name, so the test does not depend on the order of the
    // columns. The rectangle is in viewport coordinates, which is why the click goes to the
    // viewport and not to the view.
    auto clickRow = [&](int row) {
        core::DataGrid* g = form.grid(2);
        const QModelIndex at = g->model()->index(row, g->logicalColumn("C_ID"));
        QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, g->view()->visualRect(at).center());
        QCOMPARE(g->currentRow(), row);
    };
    auto members = [&] {
        QStringList out;
        for (const PendingRow& m : form.groupMembers())
            out << m.values.value("MName").toString();
        return out;
    };
    // The second row comes first, so that the click on row 0 is a change of row as well.
    clickRow(1);
    QCOMPARE(members(), QStringList{"王"});
    clickRow(0);
    QCOMPARE(members(), (QStringList{"张", "李"}));
    QCOMPARE(form.memberGrid()->model()->totalRows(), 2);
    click(form.btnAgreement);
    QCOMPARE(env.last(), QStringLiteral("此团体还没有协议内容！"));
    // A group not saved yet takes no members.
    QTest::keyClick(&form, Qt::Key_F2);
    // The new row must not go on showing the two members of the group that was current before.
    QVERIFY(form.groupMembers().isEmpty());
    click(form.btnMemberAdd);
    QCOMPARE(env.last(), QStringLiteral("请先保存团体资料，再增加团员！"));
}

// With a Mifare reader the link goes through the card dialog: the card is keyed with the
// settings' key and carries the member's row key, which becomes the member's card text.
void TstClientScreens::cardDialogWritesTheMembersKey()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    auto reader = std::make_shared<platform::SimulatedCardReader>();
    Env env(engine, reader);
    Db& db = env.db();
    // Loads the settings, changes one field and saves them all, so the other settings keep their
    // values.
    VIPSettings s = loadVIPSettings(db);
    s.CardPWD = "member-key";
    saveVIPSettings(db, s);
    const qint64 member = db.insert("INSERT INTO B_Client (C_ID, C_Name, iType) VALUES ('V0007', '会员', 3) RETURNING Aut_ID");
    reader->putCard(QString(), QString());
    TFrmBaseClient form;
    open(form);
    QString caption;
    // Runs while the click on btnWriteCard below is still waiting, so capturing locals by
    // reference holds. The card is initialised before it is written, and sbtExit has to come last:
    // without it the dialog stays open and the outer click does not return.
    whenModal([&](QDialog* d) {
        auto* card = qobject_cast<TFrmBaseOpeVIPCard*>(d);
        QVERIFY(card);
        caption = card->windowTitle();
        QCOMPARE(card->edtCardPwd->echoMode(), QLineEdit::Password);
        click(card->sbtInit);
        click(card->sbtMake);
        click(card->sbtExit);
    });
    click(form.btnWriteCard);
    QCOMPARE(caption, QStringLiteral("制造会员卡 卡号【V0007】"));
    // The initialising prompt is followed by the writing one, so it is looked for among all texts
    // shown while last() gives the second.
    QVERIFY2(env.shown().contains(QStringLiteral("卡初始化成功！")), qPrintable(env.shown()));
    QCOMPARE(env.last(), QStringLiteral("写卡成功！"));
    // Reading back with the same key gives the member's Aut_ID as text, not the number V0007.
    QCOMPARE(core::ReadCard(*reader, "member-key"), QString::number(member));
    QCOMPARE(db.scalar("SELECT CCIP FROM B_Client WHERE Aut_ID = :k", {{":k", member}}).toString(), QString::number(member));
    QCOMPARE(line(form, "CCIP")->text(), QString::number(member));

    // A member that is gone: 1196 and the dialog closes.
    TFrmBaseOpeVIPCard none;
    none.C_ID = "NOPE";
    none.show();
    // Polls with the event loop running, as the dialog may close only after show() has returned.
    QTRY_VERIFY(!none.isVisible());
    QCOMPARE(env.last(), QStringLiteral("找不到此会员！"));
}

void TstClientScreens::batchGenerateAndSave()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine, std::make_shared<platform::NoCardReader>());
    Db& db = env.db();
    db.exec("INSERT INTO B_VType (VTName) VALUES ('金卡')");
    // Adds a discount scheme only when the table has none, so the box has an entry to choose
    // either way.
    if (db.scalar("SELECT COUNT(*) FROM disFA").toInt() == 0)
        db.exec("INSERT INTO disFA (disName, discount) VALUES ('九折', 0.9)");
    TFrmBaseCreateVIP form;
    open(form);
    // The proposed date counts 365 days from the database server's date, not from this computer's.
    QCOMPARE(form.dtDQ->date(), db.serverNow().date().addDays(365));
    QVERIFY(!form.edtFace->isEnabled());
    click(form.btnGenerate);
    QCOMPARE(env.last(), QStringLiteral("请选择会员类型！"));
    chooseLast(form.cbVType);
    chooseLast(form.cbDisFA);
    clickBox(form.chkCZ);
    QVERIFY(form.edtFace->isEnabled());
    form.edtFace->clear();
    typeKeys(form.edtFace, "50");
    // Prefix 8 and start 03 give 803, the start keeping its leading zero. With chkExclude ticked
    // 804 is passed over, so the three numbers are 803, 805 and 806.
    for (auto [box, text] : {std::pair{form.edtPrefix, "8"}, std::pair{form.edtStart, "03"}, std::pair{form.edtCount, "3"}}) {
        box->clear();
        typeKeys(box, QString::fromLatin1(text));
    }
    clickBox(form.chkExclude);
    click(form.btnGenerate);
    QCOMPARE(form.members().size(), 3);
    QCOMPARE(form.grid->model()->totalRows(), 3);
    QCOMPARE(form.members().at(1).C_ID, QStringLiteral("805"));
    // "删除所选" drops the current row.
    form.grid->setFocus();
    // Row 2 is the third member, 806, whose absence is checked at the end.
    form.grid->setCurrentRow(2);
    click(form.btnDelete);
    QCOMPARE(form.members().size(), 2);
    click(form.btnSave);
    QCOMPARE(env.last(), QStringLiteral("保存成功！"));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // Both remaining members carry the face value, and each has a matching money record of 50.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client WHERE YMoney = 50").toInt(), 2);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM P_VIPMoney WHERE CZTT = '制卡面值' AND CMoney = 50").toInt(), 2);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM B_Client WHERE C_ID = '806'").toInt(), 0);
}

void TstClientScreens::cardSettingsKeepTheKeySealed()
{
    QFETCH(QString, engine);
    KALO_SKIP_UNLESS_ENGINE(engine);
    Env env(engine, std::make_shared<platform::NoCardReader>());
    Db& db = env.db();
    TFrmBaseVIPMoneySet form;
    open(form);
    QCOMPARE(form.edtCardPWD->echoMode(), QLineEdit::Password);
    QCOMPARE(form.edtDPwd->echoMode(), QLineEdit::Password);
    // This holds meaning only because the form is already shown; before that each child counts as
    // not visible.
    QVERIFY(!form.chkNotNet->isVisible());
    typeKeys(form.edtCardPWD, "k1");
    click(form.btnSaveKey);
    QCOMPARE(env.last(), QStringLiteral("保存成功！"));
    clickBox(form.chkUMIMa);
    typeKeys(form.edtDPwd, "pw");
    QTest::keyClick(&form, Qt::Key_F4);
    QCOMPARE(env.last(), QStringLiteral("保存成功！"));
    // One entry after two saves: the F4 save, with the key unchanged, adds no second one.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM S_CardPwdHistory").toInt(), 1);
    const core::Row r = *db.one("SELECT CardPWD, DPwd, isUMIMa FROM P_VIPSet");
    QVERIFY(r.flag("isUMIMa"));
    // The stored texts must not contain what was typed, while loadVIPSettings gives the key back
    // readable.
    QVERIFY(!r.text("CardPWD").contains("k1") && !r.text("DPwd").contains("pw"));
    QCOMPARE(loadVIPSettings(db).CardPWD, QStringLiteral("k1"));

    // Once cards are linked, a new key is asked first; "no" keeps the old one.
    db.exec("INSERT INTO B_Client (C_ID, C_Name, iType, CCIP) VALUES ('V1', '会员', 3, '55')");
    form.edtCardPWD->clear();
    typeKeys(form.edtCardPWD, "k2");
    env.prompter().queueConfirm(false);
    click(form.btnSaveKey);
    QCOMPARE(loadVIPSettings(db).CardPWD, QStringLiteral("k1"));
}

// Creates the application object that widgets need. The moc output is included after it because
// the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstClientScreens)
#include "tst_clientscreens.moc"
