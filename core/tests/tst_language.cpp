/*
 * Checks the message texts in language.ini, the screen captions in language.cs, and the boxes and
 * editors built on them. Before a test row runs, a new program folder is made and a scripted
 * prompter is put into the shared services, so a test writes its files, queues answers, calls the
 * code and then reads back both the prompter's record and the files. Tests with several cases take
 * their rows from the slot of the same name ending in _data. The later tests throw errors through
 * the guards and check what the operator sees and what reaches errorlog.ini.
 */
#include "core/logic/Errors.h"
#include "core/logic/Guard.h"
#include "core/logic/Language.h"
#include "core/logic/Prompter.h"
#include "core/logic/Services.h"
#include "core/logic/ZuzOvoPublic.h"
#include "core/screens/ApplyLanguage.h"
#include "core/screens/ShowMessage.h"
#include "core/screens/UAppError.h"
#include "core/screens/MenuDesign.h"
#include "core/screens/UBaseDLG.h"
#include "core/screens/ULanguageEdit.h"

#include "platform/logic/IniFile.h"
#include "testsupport/ProgramFolderFixture.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

using namespace core;

namespace {

// A small screen with one widget of each kind that carries a caption, plus a combo box
// (data, never touched) and a plain and a data-bound radio group.
struct Screen
{
    // Held by value and the root of the object tree: the pointers below are its children or
    // grandchildren, so they are deleted with it and must not be deleted by hand.
    QWidget form;
    QLabel* label;
    QPushButton* button;
    QCheckBox* check;
    QGroupBox* box;
    QTabWidget* tabs;
    QLabel* pageLabel;
    QAction* action;
    QMenu* menu;
    QComboBox* combo;
    QButtonGroup* radio;
    QButtonGroup* dataRadio;
    QRadioButton* unnamedRadio;

    Screen()
    {
        form.setObjectName("FrmTest");
        form.setWindowTitle("测试窗口");
        auto* lay = new QVBoxLayout(&form);
        label = new QLabel("标签", &form);
        label->setObjectName("lblName");
        button = new QPushButton("按钮", &form);
        button->setObjectName("btnOK");
        check = new QCheckBox("选项", &form);
        check->setObjectName("chkAll");
        box = new QGroupBox("分组", &form);
        box->setObjectName("gbMain");
        tabs = new QTabWidget(&form);
        tabs->setObjectName("pcMain");
        // The pages start without a parent; addTab puts them into the tab widget, which owns them
        // from then on. Their object names are what the captions of the tabs are looked up by.
        auto* page0 = new QWidget;
        page0->setObjectName("tsFirst");
        auto* page1 = new QWidget;
        page1->setObjectName("tsSecond");
        tabs->addTab(page0, "第一页");
        tabs->addTab(page1, "第二页");
        pageLabel = new QLabel("页内标签", page1);
        pageLabel->setObjectName("lblOnPage");
        action = new QAction("菜单项", &form);
        action->setObjectName("actPrint");
        menu = new QMenu("文件", &form);
        menu->setObjectName("mnuFile");
        combo = new QComboBox(&form);
        combo->setObjectName("cbxWay");
        combo->addItem("现金");
        // A button group is not a widget and does not own its buttons, so the radio buttons get
        // the group box as parent.
        radio = new QButtonGroup(&form);
        radio->setObjectName("rgKind");
        for (const char* t : {"甲", "乙", "丙"}) {
            auto* r = new QRadioButton(QString::fromUtf8(t), box);
            // The group's size before the button is added serves as a running number, giving rb0,
            // rb1 and rb2. These names exist so that a test can show that the group's keys win
            // over a button's own name.
            r->setObjectName(QStringLiteral("rb%1").arg(radio->buttons().size()));
            radio->addButton(r);
        }
        dataRadio = new QButtonGroup(&form);
        dataRadio->setObjectName("rgState");
        // The itemValues property is what sets this group apart from the plain one. Its entries go
        // with the buttons by position: "0" with the first, "1" with the second.
        dataRadio->setProperty("itemValues", QStringList{"0", "1"});
        for (const char* t : {"停用", "启用"}) {
            auto* r = new QRadioButton(QString::fromUtf8(t), box);
            dataRadio->addButton(r);
        }
        // Deliberately left without an object name, so it has no key to be looked up by and must
        // keep its text.
        unnamedRadio = new QRadioButton("无名", &form);
        // The casts give the braced list a single element type; without them the loop could not
        // deduce one from the different widget pointers.
        for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(button),
                           static_cast<QWidget*>(check), static_cast<QWidget*>(box),
                           static_cast<QWidget*>(tabs), static_cast<QWidget*>(combo),
                           static_cast<QWidget*>(unnamedRadio)})
            lay->addWidget(w);
    }
};

// A file that cannot be opened reads as empty text, so a check for contents then fails. Decoding
// as UTF-8 is enough for the one search made here, since a section header in ASCII has the same
// bytes in GBK.
QString fileText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared.
// init and cleanup run around each data row, not just once per test function, so no row sees the
// files or the prompter of the row before it.
class TstLanguage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void languageText_data();
    void languageText();
    void shippedTextsCoverEveryNumber();
    void formatMessage_data();
    void formatMessage();
    void showMsg_data();
    void showMsg();
    void showMsgOfMissingNumber();
    void refusalShown_data();
    void refusalShown();
    void guardedSave_data();
    void guardedSave();
    void showDlg();

    void applyCaptions_data();
    void applyCaptions();
    void radioGroupKeys();
    void applyLanguageOnScreen();
    void applyLanguageSeedsInInitMode();
    void applyLanguageOnEmptySection();

    void languageEditor();
    void captionEditorIsForAdministrators();
    void messageBox_data();
    void messageBox();
    void menuDesignOpensOnlyWhenRegistered();

private:
    // Replaced for each row, so language.ini, language.cs and errorlog.ini written by one row are
    // not seen by the next.
    std::unique_ptr<testsupport::ProgramFolderFixture> m_dir;
    // Shared with services().prompter: the tested code asks and reports through the service, while
    // the test queues answers and reads the record through this pointer.
    std::shared_ptr<ScriptedPrompter> m_prompter;
    QString iniPath() const { return m_dir->filePath("language.ini"); }
    QString csPath() const { return m_dir->filePath("language.cs"); }
};

void TstLanguage::init()
{
    m_dir = std::make_unique<testsupport::ProgramFolderFixture>();
    m_prompter = std::make_shared<ScriptedPrompter>();
    // The reset has to come before the prompter is installed, so that the scripted one is what the
    // tested code finds. With a prompter that opens real boxes a test would wait for a click.
    resetServices();
    services().prompter = m_prompter;
}

void TstLanguage::cleanup()
{
    // Services go back to their defaults while the folder still exists, which also drops callbacks
    // that captured a test's local variables.
    resetServices();
    m_dir.reset();
}

void TstLanguage::languageText_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("program");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("writtenBack");   // the file now holds key = key

    // Enum values travel through the data table as int and are cast back in the test, so
    // ProgramKind needs no metatype registration.
    const int corvane = int(ProgramKind::Corvane);
    const int mesaro = int(ProgramKind::Mesaro);
    QTest::newRow("present")          << "china" << "1029" << corvane << "保存成功！" << false;
    QTest::newRow("leading zero kept") << "china" << "0011" << corvane << "没有报表权限" << false;
    // 1064 is not among the three entries the test writes, so the lookup answers with the key
    // itself and adds 1064=1064 to the file.
    QTest::newRow("missing number")   << "china" << "1064" << corvane << "1064" << true;
    // Stored as 1030=1030, which gives the same answer as a missing number: an entry that equals
    // its key carries no wording.
    QTest::newRow("text is its key")  << "china" << "1030" << corvane << "1030" << true;
    QTest::newRow("front desk reads") << "china" << "1029" << mesaro << "保存成功！" << false;
    // An empty key or section gives a fixed text instead of the key, and nothing is written to the
    // file.
    QTest::newRow("empty key")        << "china" << "" << corvane << "没有对应ID值" << false;
    QTest::newRow("empty section")    << "" << "1029" << corvane << "没有对应ID值" << false;
}

void TstLanguage::languageText()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(int, program);
    QFETCH(QString, expected);
    QFETCH(bool, writtenBack);

    platform::IniFile ini(iniPath());
    QVERIFY(ini.writeString("china", "1029", "保存成功！"));
    // The leading zeros are part of the key. Were the number handled as an integer, 0011 would be
    // looked up as 11 and not found.
    QVERIFY(ini.writeString("china", "0011", "没有报表权限"));
    QVERIFY(ini.writeString("china", "1030", "1030"));

    QCOMPARE(GetLanguageText(section, key, ProgramKind(program)), expected);
    // Opened anew after the call, so the check does not lean on the object that wrote the entries.
    platform::IniFile again(iniPath());
    if (writtenBack)
        QCOMPARE(again.readString("china", key, "<none>"), key);
    if (key.isEmpty() || section.isEmpty())
        QCOMPARE(again.keys("china").size(), 3);   // nothing was added
}

// Every message number that a screen shows, the event log's texts and action names have a
// wording in the shipped file, so no box shows a bare number.
void TstLanguage::shippedTextsCoverEveryNumber()
{
    // ctest passes the build's output folder in this variable. Started by hand without it, the
    // test is skipped instead of failing on files it cannot locate.
    const QString bin = qEnvironmentVariable("KALO_BUILD_BIN");
    if (bin.isEmpty())
        QSKIP("KALO_BUILD_BIN is set by ctest");
    platform::IniFile shipped(QDir(bin).filePath("language.ini"));
    // The pieces are joined into one literal, so each line but the last must end with a space;
    // otherwise 1061 and 1062 would merge into 10611062. Keep that when adding a number.
    const char* const numbers =
        "0011 1029 1030 1031 1032 1036 1037 1038 1042 1043 1052 1053 1054 1055 1056 1057 1061 "
        "1062 1063 1064 1066 1068 1069 1070 1072 1073 1076 1077 1078 1079 1080 1081 1082 1083 "
        "1085 1086 1087 1088 1089 1090 1091 1092 1093 1094 1095 1096 1097 1098 1099 1100 1101 "
        "1102 1103 1104 1105 1107 1108 1109 1110 1111 1112 1113 1114 1115 1116 1117 1118 1119 "
        "1120 1121 1122 1123 1124 1125 1129 1130 1132 1133 1134 1135 1136 1137 1138 1139 1140 "
        "1141 1142 1143 1144 1145 1146 1147 1148 1149 1150 1151 1152 1153 1154 1155 1156 1157 "
        "1158 1159 1160 1161 1162 1163 1164 1165 1166 1167 1168 1169 1170 1172 1173 1174 1175 "
        "1176 1177 1178 1179 1180 1181 1182 1183 1184 1186 1187 1188 1189 1190 1191 1193 1196 "
        "89001 89002 100 101 102 103 104 105 106 107 108 109 110 111";
    for (const QString& n : QString::fromLatin1(numbers).split(' ', Qt::SkipEmptyParts)) {
        const QString text = shipped.readString("china", n);
        // A text equal to its number counts as missing too, because a failed lookup writes exactly
        // such an entry back.
        QVERIFY2(!text.isEmpty() && text != n, qPrintable("no text for " + n));
        // GBK decoded: the texts are Chinese, not mojibake.
        QVERIFY2(text.contains(QRegularExpression("[\\x{4e00}-\\x{9fff}]")), qPrintable(n));
    }
    // formatMessage takes a single argument and leaves a second %s standing, so a wording with one
    // placeholder is the one it can fill completely.
    QCOMPARE(shipped.readString("china", "89001").count("%s"), 1);

    platform::IniFile captions(QDir(bin).filePath("language.cs"));
    QCOMPARE(captions.readString("FrmLogin", "caption"), QStringLiteral("登录系统"));
}

void TstLanguage::formatMessage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one placeholder") << "操作员【%s】进入" << "张三" << "操作员【张三】进入";
    QTest::newRow("no placeholder")  << "读取操作权限" << "张三" << "读取操作权限";
    // Only the text is scanned: %% shrinks to one % and the %s after it is still replaced, so "折扣
    // %% %s" with "九折" gives "折扣 % 九折".
    QTest::newRow("percent sign")    << "折扣 %% %s" << "九折" << "折扣 % 九折";
    QTest::newRow("second stays")    << "%s 和 %s" << "甲" << "甲 和 %s";
    // The argument is inserted as it is. Its own "%s%%" is neither filled in nor shortened, so an
    // operator's name containing a percent sign cannot change the message.
    QTest::newRow("arg not parsed")  << "%s!" << "%s%%" << "%s%%!";
}

void TstLanguage::formatMessage()
{
    QFETCH(QString, text);
    QFETCH(QString, arg);
    QFETCH(QString, expected);
    // The core:: prefix is needed because the plain name would find this test slot first. The same
    // holds for applyCaptions and guardedSave below.
    QCOMPARE(core::formatMessage(text, arg), expected);
}

void TstLanguage::showMsg_data()
{
    QTest::addColumn<bool>("ask");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("program");
    QTest::addColumn<bool>("expected");
    QTest::newRow("question, OK")         << true << true << int(ProgramKind::Corvane) << true;
    QTest::newRow("question, exit")       << true << false << int(ProgramKind::Corvane) << false;
    // A yes is queued here as well, which shows that a notice returns false by itself and not
    // because the answer was no.
    QTest::newRow("notice")               << false << true << int(ProgramKind::Corvane) << false;
    QTest::newRow("front desk yes")       << true << true << int(ProgramKind::Mesaro) << true;
    QTest::newRow("front desk notice")    << false << true << int(ProgramKind::Quillet) << false;
}

void TstLanguage::showMsg()
{
    QFETCH(bool, ask);
    QFETCH(bool, answer);
    QFETCH(int, program);
    QFETCH(bool, expected);
    platform::IniFile(iniPath()).writeString("china", "1161", "确定要交班吗？");
    // Queued before the call because ShowMsg takes the answer while it runs. For a notice the
    // answer is left unused.
    m_prompter->queueConfirm(answer);

    QCOMPARE(ShowMsg("1161", ask, ProgramKind(program)), expected);
    // The prompter records questions and messages separately, so each branch also checks that the
    // other list stayed empty, meaning the text went out once and in the right form.
    if (ask) {
        QCOMPARE(m_prompter->questions, QStringList{"确定要交班吗？"});
        QVERIFY(m_prompter->messages.isEmpty());
    } else {
        QVERIFY(m_prompter->questions.isEmpty());
        QCOMPARE(m_prompter->texts(), QStringList{"确定要交班吗？"});
    }
}

void TstLanguage::showMsgOfMissingNumber()
{
    // Called with a number instead of a string and without the ask argument, it acts as a notice:
    // it returns false, shows the bare number and leaves 1064=1064 in the file.
    QCOMPARE(ShowMsg(1064), false);
    QCOMPARE(m_prompter->texts(), QStringList{"1064"});
    QCOMPARE(platform::IniFile(iniPath()).readString("china", "1064"), QStringLiteral("1064"));
    QVERIFY(fileText(iniPath()).contains("[china]"));
}

void TstLanguage::showDlg()
{
    // ShowDlg takes the wording itself, so language.ini needs no entry for this test.
    m_prompter->queueConfirm(true);
    QVERIFY(ShowDlg("确定要退出吗？", true));
    QCOMPARE(m_prompter->questions, QStringList{"确定要退出吗？"});
    m_prompter->queueConfirm(true);
    QVERIFY(!ShowDlg("保存成功", false));   // a notice never answers yes
    QCOMPARE(m_prompter->texts(), QStringList{"保存成功"});
}

void TstLanguage::applyCaptions_data()
{
    QTest::addColumn<bool>("initMode");
    QTest::addColumn<QString>("storedLabel");   // "" = key missing
    QTest::addColumn<QString>("storedTitle");
    QTest::addColumn<QString>("label");          // what the item shows afterwards
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("fileLabel");      // what the file holds afterwards

    QTest::newRow("normal, stored")  << false << "姓名" << "窗口" << "姓名" << "窗口" << "姓名";
    // Outside init mode a missing key is shown under its own name and written to the file with
    // that name as its text, so the gap can be seen on screen and filled in later.
    QTest::newRow("normal, missing") << false << "" << "" << "lblName" << "caption" << "lblName";
    // In init mode the direction turns round: what the screen shows now becomes the file's first
    // text, and the screen stays as it is.
    QTest::newRow("init, missing")   << true << "" << "" << "名字" << "标题" << "名字";
    // Label and title differ here. The label keeps "名字" although the file holds "姓名", while the
    // title does take the stored "窗口". The stored label is not overwritten.
    QTest::newRow("init, stored")    << true << "姓名" << "窗口" << "名字" << "窗口" << "姓名";
}

void TstLanguage::applyCaptions()
{
    QFETCH(bool, initMode);
    QFETCH(QString, storedLabel);
    QFETCH(QString, storedTitle);
    QFETCH(QString, label);
    QFETCH(QString, title);
    QFETCH(QString, fileLabel);

    CaptionFile file(csPath());
    // An empty column means that the key is not written at all, which is a different case from a
    // key stored with an empty text.
    if (!storedLabel.isEmpty())
        file.write("FrmX", "lblName", storedLabel);
    if (!storedTitle.isEmpty())
        file.write("FrmX", "caption", storedTitle);

    QString formCaption = "标题";
    QList<CaptionItem> items{{"lblName", CaptionItem::Kind::Caption, "名字", {}, {}}};
    // Items and form caption are passed in and changed in place, so the results are read from the
    // same variables afterwards.
    core::applyCaptions(file, "FrmX", formCaption, items, initMode);

    QCOMPARE(items[0].caption, label);
    QCOMPARE(formCaption, title);
    QCOMPARE(platform::IniFile(csPath()).readString("FrmX", "lblName"), fileLabel);
}

void TstLanguage::radioGroupKeys()
{
    CaptionFile file(csPath());
    QString caption;
    // Both groups have five entries, but rgData brings only two values, so the test also covers a
    // value list that is shorter than the group.
    QList<CaptionItem> items{
        {"rgPlain", CaptionItem::Kind::RadioGroup, {}, {"a", "b", "c", "d", "e"}, {}},
        {"rgData", CaptionItem::Kind::DataRadioGroup, {}, {"a", "b", "c", "d", "e"}, {"1", "2"}}};
    core::applyCaptions(file, "FrmR", caption, items, false);

    // Keys are compared in file order: the form's caption first, then one key per entry made of
    // group name and index from 0. A data group writes its captions before its values, which have
    // a V ahead of the index; in all 1 + 5 + 5 + 5 = 16 keys.
    QStringList expected{"caption"};
    for (int i = 0; i < 5; ++i)
        expected << QStringLiteral("rgPlain%1").arg(i);
    for (int i = 0; i < 5; ++i)
        expected << QStringLiteral("rgData%1").arg(i);
    for (int i = 0; i < 5; ++i)
        expected << QStringLiteral("rgDataV%1").arg(i);
    QCOMPARE(platform::IniFile(csPath()).keys("FrmR"), expected);
    // The value list grew from two to five to match the entries. As no key was stored, the fifth
    // value is its key name, rgDataV4.
    QCOMPARE(items[1].values.size(), 5);
    QCOMPARE(items[1].values[4], QStringLiteral("rgDataV4"));
}

void TstLanguage::applyLanguageOnScreen()
{
    CaptionFile file(csPath());
    // Besides the real captions, cbxWay and rb0 are stored as traps: they name existing objects
    // whose text must not come from those keys. tsSecond stands before tsFirst, so taking tabs by
    // file order would give the wrong result.
    const QList<std::pair<QString, QString>> stored{
        {"caption", "新标题"}, {"lblName", "新标签"}, {"btnOK", "确认"}, {"chkAll", "全部"},
        {"gbMain", "新分组"}, {"tsSecond", "明细"}, {"tsFirst", "概要"}, {"actPrint", "打印"},
        {"mnuFile", "文件(&F)"}, {"cbxWay", "不该出现"}, {"rgKind0", "一"}, {"rgKind1", "二"},
        {"rgKind2", "三"}, {"rgState0", "关"}, {"rgState1", "开"}, {"rgStateV0", "N"},
        {"rgStateV1", "Y"}, {"rb0", "不该出现"}, {"lblOnPage", "页内"}};
    for (const auto& [k, v] : stored)
        file.write("FrmTest", k, v);

    Screen s;
    // With the third argument empty, the texts come from section FrmTest, the form's object name.
    ApplyLanguage(&s.form, false, QString(), file);

    QCOMPARE(s.form.windowTitle(), QStringLiteral("新标题"));
    QCOMPARE(s.label->text(), QStringLiteral("新标签"));
    QCOMPARE(s.button->text(), QStringLiteral("确认"));
    QCOMPARE(s.check->text(), QStringLiteral("全部"));
    QCOMPARE(s.box->title(), QStringLiteral("新分组"));
    // A tab's caption is found by the object name of its page, not by that of the tab widget or by
    // its position.
    QCOMPARE(s.tabs->tabText(0), QStringLiteral("概要"));
    QCOMPARE(s.tabs->tabText(1), QStringLiteral("明细"));
    QCOMPARE(s.pageLabel->text(), QStringLiteral("页内"));
    QCOMPARE(s.action->text(), QStringLiteral("打印"));
    QCOMPARE(s.menu->title(), QStringLiteral("文件(&F)"));
    QCOMPARE(s.combo->currentText(), QStringLiteral("现金"));          // data, untouched
    QStringList kinds;
    for (auto* b : s.radio->buttons())
        kinds << b->text();
    QCOMPARE(kinds, (QStringList{"一", "二", "三"}));                   // the group, not rb0
    QCOMPARE(s.dataRadio->buttons().at(1)->text(), QStringLiteral("开"));
    // The property is rewritten along with the captions, from "0" and "1" to "N" and "Y", so code
    // reading itemValues sees the stored values from here on.
    QCOMPARE(s.dataRadio->property("itemValues").toStringList(), (QStringList{"N", "Y"}));
    QCOMPARE(s.unnamedRadio->text(), QStringLiteral("无名"));
    // Only the listed keys: nothing was added for unnamed or Qt-internal widgets.
    QCOMPARE(platform::IniFile(csPath()).keys("FrmTest").size(), stored.size());
}

void TstLanguage::applyLanguageSeedsInInitMode()
{
    CaptionFile file(csPath());
    // One key exists beforehand, to show that seeding fills gaps and leaves existing texts alone.
    file.write("FrmTest", "lblName", "已有");
    Screen s;
    ApplyLanguage(&s.form, true, QString(), file);

    platform::IniFile ini(csPath());
    QCOMPARE(ini.readString("FrmTest", "lblName"), QStringLiteral("已有"));   // only defaults
    QCOMPARE(ini.readString("FrmTest", "btnOK"), QStringLiteral("按钮"));
    QCOMPARE(ini.readString("FrmTest", "tsSecond"), QStringLiteral("第二页"));
    QCOMPARE(ini.readString("FrmTest", "rgKind2"), QStringLiteral("丙"));
    // The seed for a V key comes from the itemValues property, "1" for the second entry, not from
    // the button's caption "启用".
    QCOMPARE(ini.readString("FrmTest", "rgStateV1"), QStringLiteral("1"));
    QCOMPARE(ini.readString("FrmTest", "caption"), QStringLiteral("测试窗口"));
    QVERIFY(!ini.hasKey("FrmTest", "cbxWay"));
    // The screen keeps its present captions.
    QCOMPARE(s.label->text(), QStringLiteral("标签"));
    QCOMPARE(s.form.windowTitle(), QStringLiteral("测试窗口"));
}

void TstLanguage::applyLanguageOnEmptySection()
{
    Screen s;
    // Not in init mode and with nothing stored, the component names replace the captions on screen
    // and are written to the file; the form's title becomes the word caption, which is its key.
    ApplyLanguage(&s.form, false);   // the program folder's language.cs, which is missing

    QCOMPARE(s.label->text(), QStringLiteral("lblName"));
    QCOMPARE(s.tabs->tabText(1), QStringLiteral("tsSecond"));
    QCOMPARE(s.radio->buttons().at(0)->text(), QStringLiteral("rgKind0"));
    QCOMPARE(s.form.windowTitle(), QStringLiteral("caption"));
    platform::IniFile ini(csPath());
    QCOMPARE(ini.readString("FrmTest", "btnOK"), QStringLiteral("btnOK"));
    QCOMPARE(ini.readString("FrmTest", "mnuFile"), QStringLiteral("mnuFile"));
}

void TstLanguage::languageEditor()
{
    CaptionFile file(csPath());
    file.write("FrmTest", "caption", "窗口");
    file.write("FrmTest", "btnOK", "确定");
    // The same key in another section, to show at the end that saving changes only the section
    // being edited.
    file.write("Other", "btnOK", "别的");

    TFrmLanguageEdit ed("FrmTest", file);
    ed.show();
    // Only the entries of FrmTest are listed, in file order: row 0 is caption, row 1 is btnOK.
    // Column 0 holds the key and column 1 the text.
    QCOMPARE(ed.list()->rowCount(), 2);
    QCOMPARE(ed.list()->item(1, 0)->text(), QStringLiteral("btnOK"));

    // Without a chosen row "修改" changes nothing.
    ed.edit()->setText("无效");
    QTest::mouseClick(ed.findChild<QPushButton*>("btnEdit"), Qt::LeftButton);
    QCOMPARE(ed.list()->item(0, 1)->text(), QStringLiteral("窗口"));

    // Choosing a row copies its text into the edit field, which replaces the "无效" typed before.
    ed.list()->selectRow(1);
    QCOMPARE(ed.edit()->text(), QStringLiteral("确定"));
    ed.edit()->setText("好的");
    QTest::keyClick(ed.edit(), Qt::Key_Return);      // Enter in the edit is "修改"
    QCOMPARE(ed.list()->item(1, 1)->text(), QStringLiteral("好的"));
    // Changing a row touches only the table. The file keeps the old text until btnSave is clicked.
    QCOMPARE(platform::IniFile(csPath()).readString("FrmTest", "btnOK"), QStringLiteral("确定"));

    QTest::mouseClick(ed.findChild<QPushButton*>("btnSave"), Qt::LeftButton);
    QCOMPARE(platform::IniFile(csPath()).readString("FrmTest", "btnOK"), QStringLiteral("好的"));
    QCOMPARE(platform::IniFile(csPath()).readString("Other", "btnOK"), QStringLiteral("别的"));
    // Saving reports message 1029. No wording was stored for it in this test's folder, so the bare
    // number appears.
    QCOMPARE(m_prompter->texts(), QStringList{"1029"});
}

void TstLanguage::captionEditorIsForAdministrators()
{
    Screen s;
    // The refusal comes before anything else: message 1113 is shown, the captions stay as they are
    // and language.cs is not created.
    QVERIFY(!CtrlF1Execute(&s.form, false, false));
    QCOMPARE(m_prompter->texts(), QStringList{"1113"});
    QCOMPARE(s.label->text(), QStringLiteral("标签"));
    QVERIFY(!QFile::exists(csPath()));

    // An administrator gets the editor (closed here as soon as it shows), then the
    // captions applied: a section that did not exist shows the component names.
    bool editorShown = false;
    // Set up before the call, because the modal editor blocks until it is closed. The timer fires
    // inside the editor's own event loop and rejects it there; without that the test would hang.
    // The findings go into a flag, since a failed QCOMPARE in the lambda would return only from
    // the lambda.
    QTimer::singleShot(0, [&] {
        if (auto* ed = qobject_cast<TFrmLanguageEdit*>(QApplication::activeModalWidget())) {
            editorShown = ed->section() == "FrmTest" && ed->list()->rowCount() == 0;
            ed->reject();
        }
    });
    QVERIFY(CtrlF1Execute(&s.form, true, false));
    QVERIFY(editorShown);
    QCOMPARE(s.label->text(), QStringLiteral("lblName"));
}

void TstLanguage::messageBox_data()
{
    QTest::addColumn<bool>("ask");
    QTest::addColumn<bool>("anyKey");
    QTest::addColumn<QString>("act");       // "ok", "exit", "esc", "space", "enter"
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("closed");

    QTest::newRow("question, 确定")     << true << false << "ok" << true << true;
    QTest::newRow("question, 退出")     << true << false << "exit" << false << true;
    QTest::newRow("question, Esc")      << true << false << "esc" << false << true;
    // Enter on 确定 does not confirm; it moves the focus to 退出 and the box stays open, so a habitual
    // Enter cannot answer a question with yes.
    QTest::newRow("Enter moves focus")  << true << false << "enter" << false << false;
    QTest::newRow("notice, Esc")        << false << false << "esc" << false << true;
    // A key press that closes the box counts as no, even when it goes to the 确定 button, where
    // Space would normally act as a click. Only the mouse click in the next row gives yes.
    QTest::newRow("any key closes")     << true << true << "space" << false << true;
    QTest::newRow("any key, click 确定") << true << true << "ok" << true << true;
}

void TstLanguage::messageBox()
{
    QFETCH(bool, ask);
    QFETCH(bool, anyKey);
    QFETCH(QString, act);
    QFETCH(bool, answer);
    QFETCH(bool, closed);

    TFrmBaseDLG dlg;
    dlg.setMessage("确定要删除吗？");
    dlg.setAsk(ask);
    dlg.setCloseOnAnyKey(anyKey);
    dlg.show();
    // show() returns at once, unlike a modal run, so the test can drive the box itself. It waits
    // until the window is really on screen because the visibility and focus checks depend on that.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("信息提示"));
    // 确定 is there only for a question; a notice offers just 退出.
    QCOMPARE(dlg.okButton()->isVisible(), ask);
    QVERIFY(dlg.exitButton()->isVisible());

    if (act == "ok")
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    else if (act == "exit")
        QTest::mouseClick(dlg.exitButton(), Qt::LeftButton);
    else if (act == "esc")
        QTest::keyClick(&dlg, Qt::Key_Escape);
    else if (act == "space")
        QTest::keyClick(dlg.okButton(), Qt::Key_Space);
    else if (act == "enter") {
        // The focus is put on 确定 first, so finding it on 退出 afterwards proves that Enter moved it.
        dlg.okButton()->setFocus();
        QTest::keyClick(dlg.okButton(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dlg.exitButton());
    }
    QCOMPARE(dlg.answer(), answer);
    QCOMPARE(!dlg.isVisible(), closed);
}

void TstLanguage::menuDesignOpensOnlyWhenRegistered()
{
    // init has just reset the services, so no designer is registered and the call reports false.
    QVERIFY(!OpenMenuDesign());
    int opened = 0;
    // The callback refers to a local variable, so it must not outlive this test; cleanup removes
    // it with the other services.
    services().menuDesigner = [&] { ++opened; };
    QVERIFY(OpenMenuDesign());
    QCOMPARE(opened, 1);
}

// A refusal thrown by logic reaches the operator through the handler guard and the
// program's refusal display: a numbered one worded and shown as its message, any other as
// a warning; neither is written to the error log.
void TstLanguage::refusalShown_data()
{
    QTest::addColumn<QString>("number");      // empty: a refusal worded by the code
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    QTest::newRow("numbered") << "1064" << "你没有操作此功能的权限！" << int(Prompter::Kind::Info);
    QTest::newRow("number as written") << "0011" << "你没有浏览此报表的权限！" << int(Prompter::Kind::Info);
    // 1999 has no entry, so the operator sees the number itself, still as an information message
    // and not as a warning.
    QTest::newRow("number without text") << "1999" << "1999" << int(Prompter::Kind::Info);
    QTest::newRow("worded") << "" << "此台已被其他站点开台" << int(Prompter::Kind::Warning);
}

void TstLanguage::refusalShown()
{
    QFETCH(QString, number);
    QFETCH(QString, text);
    QFETCH(int, kind);
    platform::IniFile ini(iniPath());
    ini.writeString("china", "1064", "你没有操作此功能的权限！");
    ini.writeString("china", "0011", "你没有浏览此报表的权限！");
    // A decoy: if the number 0011 lost its leading zeros on the way, this text would be shown
    // instead.
    ini.writeString("china", "11", "不是这一条");
    installAppErrorHandler(ProgramKind::Corvane, {});

    // guarded catches what the function throws and returns false, so the exception does not reach
    // Qt Test.
    const bool ran = guarded([&] {
        if (number.isEmpty())
            throw UserError(text);
        throw UserError::numbered(number);
    });
    QVERIFY(!ran);
    QCOMPARE(m_prompter->texts(), QStringList{text});
    QCOMPARE(int(m_prompter->messages.first().kind), kind);
    // The file must not exist at all, since a refusal is an expected outcome and not an error to
    // look into.
    QVERIFY(!QFileInfo::exists(m_dir->filePath("errorlog.ini")));
}

// A save tells its outcome by 1029/1030; a database failure is logged, not shown; a
// refusal says only what it says; other errors reach the error handler.
void TstLanguage::guardedSave_data()
{
    QTest::addColumn<QString>("failure");     // what the save throws: "", "db", "refusal", "error"
    QTest::addColumn<int>("program");
    QTest::addColumn<bool>("failedOnly");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("logged");      // the error log's entry, empty for none
    const int corvane = int(ProgramKind::Corvane);
    QTest::newRow("saved") << "" << corvane << false << int(SaveOutcome::Saved) << QStringList{"保存成功"} << "";
    // FailedOnly leaves out the notice of success.
    QTest::newRow("saved without notice") << "" << corvane << true << int(SaveOutcome::Saved) << QStringList{} << "";
    QTest::newRow("database failed") << "db" << corvane << false << int(SaveOutcome::Failed)
                                     << QStringList{"保存失败"} << "deadlock detected";
    // The same setting does not silence a failure: 1030 is still shown and the database text is
    // still logged.
    QTest::newRow("front desk failed quietly") << "db" << int(ProgramKind::Mesaro) << true << int(SaveOutcome::Failed)
                                               << QStringList{"保存失败"} << "deadlock detected";
    QTest::newRow("refused") << "refusal" << corvane << false << int(SaveOutcome::Stopped)
                             << QStringList{"数据已被其他站点修改，请刷新后再试"} << "";
    // An error that is neither a refusal nor from the database is both shown and logged with its
    // own text, and the outcome is Stopped, not Failed.
    QTest::newRow("other error") << "error" << corvane << false << int(SaveOutcome::Stopped)
                                 << QStringList{"打印模板损坏"} << "打印模板损坏";
}

void TstLanguage::guardedSave()
{
    QFETCH(QString, failure);
    QFETCH(int, program);
    QFETCH(bool, failedOnly);
    QFETCH(int, outcome);
    QFETCH(QStringList, shown);
    QFETCH(QString, logged);
    const ProgramKind kind = ProgramKind(program);
    platform::IniFile ini(iniPath());
    ini.writeString("china", "1029", "保存成功");
    ini.writeString("china", "1030", "保存失败");
    installAppErrorHandler(kind, {});

    bool ran = false;
    const SaveOutcome result = core::guardedSave(
        [&] {
            if (failure == "db")
                throw DbError("deadlock detected", "UPDATE XFMaster SET BNo = :b");
            if (failure == "refusal")
                throw ConflictError(QStringLiteral("数据已被其他站点修改，请刷新后再试"));
            if (failure == "error")
                throw Error(QStringLiteral("打印模板损坏"));
            // Reached only when nothing was thrown, so ran tells whether the save went through to
            // its end.
            ran = true;
        },
        kind, failedOnly ? SaveNotice::FailedOnly : SaveNotice::SavedAndFailed);
    QCOMPARE(int(result), outcome);
    QCOMPARE(ran, failure.isEmpty());
    QCOMPARE(m_prompter->texts(), shown);
    const platform::IniFile log(m_dir->filePath("errorlog.ini"));
    // The log's section depends on the program kind, so the front desk's row looks in a different
    // place than the others if their sections differ.
    const QStringList keys = log.keys(errorLogSection(kind));
    if (logged.isEmpty()) {
        QVERIFY(keys.isEmpty());
    } else {
        // The entry's key is not known beforehand, so the test expects exactly one and reads
        // whatever key it has. The text must equal "deadlock detected" in full, so the SQL given
        // to DbError is not part of this entry.
        QCOMPARE(keys.size(), 1);
        QCOMPARE(log.readString(errorLogSection(kind), keys.first()), logged);
    }
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstLanguage)
#include "tst_language.moc"
