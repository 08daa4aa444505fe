// The language chosen in the View menu: every menu, the five window captions, the panels,
// the marker dialogs and the program's message boxes follow it at once, and it is kept.

#include "app/CQUARLOApp.h"
#include "app/ChildFrames.h"
#include "app/LanguageSwitch.h"
#include "app/MainFrm.h"
#include "display/qt/MarkerDialog.h"
#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/TextTable.h"
#include "panels/ParaView.h"
#include "panels/TraceGroup.h"
#include "platform/QtPrompts.h"
#include "support/ProgramTest.h"
#include "support/SorBuilder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace fv;
using namespace fv::test;

namespace {

// Counts a character as Chinese if it lies in U+3000 to U+9FFF (CJK symbols and punctuation, kana,
// unified ideographs) or U+FF00 to U+FFEF (fullwidth forms), so fullwidth punctuation alone is
// enough to fail an English check.
bool hasChinese(const QString& s) {
    for (QChar c : s)
        if ((c.unicode() >= 0x3000 && c.unicode() <= 0x9fff) || (c.unicode() >= 0xff00 && c.unicode() <= 0xffef))
            return true;
    return false;
}

// Every text of a menu and its submenus, as "where: text"; the Chinese language item,
// which names its language in itself, is left out.
void collectTexts(QMenu* menu, QStringList& out) {
    out << "title: " + menu->title();
    for (QAction* a : menu->actions()) {
        // Separators carry no text. The Chinese language item is matched by its command id used as
        // the object name, and is skipped because it names its language in itself in both
        // languages.
        if (a->isSeparator() || a->objectName() == QString::number(kCmdLanguageChinese)) continue;
        // An action that opens a submenu adds nothing itself; the recursive call adds the
        // submenu's title and its items.
        if (a->menu()) {
            collectTexts(a->menu(), out);
            continue;
        }
        // Each item adds three entries (text, status prompt and tooltip), each tagged with its
        // object name, so a failing entry shows which command it belongs to.
        out << a->objectName() + ": " + a->text() << a->objectName() + " prompt: " + a->statusTip()
            << a->objectName() + " tip: " + a->toolTip();
    }
}

class LanguageTest : public ProgramTest {
protected:
    // The program is dropped first and Chinese is then restored, because the language is
    // process-wide and the next test must start in Chinese whatever this one switched to.
    void TearDown() override {
        app.reset();
        applyLanguage(Language::Chinese);
    }
    void startWithTraces() {
        startProgram();
        // Three traces are opened so that the panels and the event table have rows whose texts can
        // be checked.
        for (const char* name : {"a.sor", "b.sor", "c.sor"}) app->openDocumentFile(dir.write(name, basicFile(2000).build()));
        QApplication::processEvents();
    }
    CMainFrame& frame() { return app->mainFrame(); }
    QString caption(CMainFrame::Frame f) { return frame().frame(f)->windowTitle(); }
    // The texts of the menus the menu bar shows now.
    QStringList shownMenuTexts() {
        QStringList texts;
        // Only the menus the bar holds at the moment are walked, so the result depends on which
        // child window is active.
        for (QAction* top : frame().menuBar()->actions()) collectTexts(top->menu(), texts);
        return texts;
    }
    QStringList toolbarTips() {
        QStringList tips;
        // The toolbar is found by its object name; both the tooltip and the status prompt of every
        // button are returned.
        for (QAction* a : frame().findChild<QToolBar*>("toolbar128")->actions()) tips << a->toolTip() << a->statusTip();
        return tips;
    }
    // The buttons of a message box shown by the program's own prompts.
    QStringList messageBoxButtons() {
        QtPrompts prompts(&frame());
        QStringList texts;
        // The zero-delay timer fires inside the modal loop of prompts.message, once the box is up.
        // It reads the buttons and clicks Cancel to end the loop; if no modal box is found, the
        // list stays empty.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* b : box->buttons()) texts << b->text();
            box->button(QMessageBox::Cancel)->click();
        });
        prompts.message(textOf(149), textOf(137), PromptButtons::YesNoCancel);
        // Sorting makes the comparison independent of the order in which the platform lays out the
        // buttons.
        texts.sort();
        return texts;
    }
    void expectCaptions(Language l) {
        const std::pair<CMainFrame::Frame, TextId> fixed[] = {{CMainFrame::Frame::Event, 8},
                                                              {CMainFrame::Frame::Para1, 12},
                                                              {CMainFrame::Frame::Para2, 7},
                                                              {CMainFrame::Frame::Group, 5}};
        // The four fixed captions must equal their table texts in the given language exactly.
        for (const auto& [f, text] : fixed) EXPECT_EQ(caption(f), QString::fromUtf8(textOf(text, l))) << int(f);
        // The graph's caption is its scale: "Trace 500 m/Div  5.00 dB/Div".
        const QString graph = caption(CMainFrame::Frame::Trace);
        // The graph's caption is built from the current scale, so only its leading word and the
        // presence of text 1 are checked.
        EXPECT_TRUE(graph.startsWith(QString::fromUtf8(textOf(6, l)))) << graph.toStdString();
        EXPECT_TRUE(graph.contains(QString::fromUtf8(textOf(1, l)))) << graph.toStdString();
    }
};

TEST_F(LanguageTest, EnglishReachesEveryMenuCaptionPanelAndMessageAtOnceAndChineseComesBack) {
    startWithTraces();
    ASSERT_EQ(app->document().openCount, 3);
    // The dialog is opened before the switch, so the test shows that a modeless dialog which is
    // already open is retranslated.
    frame().reflDialog()->showDialog();  // an open modeless dialog follows too
    auto* dialog = qobject_cast<MarkerSetupDialog*>(frame().reflDialog()->dialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(app->router().action(kCmdLanguageChinese)->isChecked());

    app->router().run(kCmdLanguageEnglish);
    QApplication::processEvents();
    EXPECT_EQ(language(), Language::English);
    EXPECT_TRUE(app->router().action(kCmdLanguageEnglish)->isChecked());
    EXPECT_FALSE(app->router().action(kCmdLanguageChinese)->isChecked());
    // In English, Qt's own translation, which supplies the standard button texts, is no longer
    // installed.
    EXPECT_FALSE(qtTranslationInstalled());
    const QStringList menus = shownMenuTexts();
    for (const QString& t : menus) EXPECT_FALSE(hasChinese(t)) << t.toStdString();
    EXPECT_TRUE(menus.contains("title: &File"));
    EXPECT_TRUE(menus.contains("title: &Language"));
    EXPECT_TRUE(menus.contains(QString::number(kCmdSaveAs) + ": Save &As..."));
    for (const QString& t : toolbarTips()) EXPECT_FALSE(hasChinese(t)) << t.toStdString();
    expectCaptions(Language::English);
    EXPECT_FALSE(hasChinese(frame().windowTitle()));

    // The panels, the event table, the open dialog and the message box.
    auto* events = app->view(1)->findChild<QAbstractItemView*>("1021");
    ASSERT_NE(events, nullptr);
    for (int c = 0; c < events->model()->columnCount(); ++c) {
        const QString header = events->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_FALSE(header.isEmpty() || hasChinese(header)) << header.toStdString();
    }
    for (int r = 0; r < events->model()->rowCount(); ++r) {
        const QString kind = events->model()->index(r, 1).data().toString();
        EXPECT_FALSE(hasChinese(kind)) << kind.toStdString();
    }
    auto* group = static_cast<CFileTeam*>(app->view(4));
    EXPECT_EQ(group->previousButton()->text(), "Previous");
    EXPECT_EQ(group->onlyCurrentBox()->text(), "Current only");
    auto* para = static_cast<CParaView*>(app->view(3));
    EXPECT_EQ(para->tabs()->tabText(2), QString::fromUtf8(englishTextOf(96)));
    for (const ParaRow& row : para->shownRows()) EXPECT_FALSE(hasChinese(QString::fromStdString(row.label))) << row.label;
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(englishTextOf(104)));
    EXPECT_EQ(dialog->okButton()->text(), QString::fromUtf8(englishTextOf(106)));
    // English standard buttons: Yes and No carry mnemonics and Cancel has none, so the sorted list
    // is "&No", "&Yes", "Cancel".
    EXPECT_EQ(messageBoxButtons(), QStringList({"&No", "&Yes", "Cancel"}));

    // The frame's own menus, shown while no child window is active.
    frame().mdiArea()->setActiveSubWindow(nullptr);
    for (const QString& t : shownMenuTexts()) EXPECT_FALSE(hasChinese(t)) << t.toStdString();
    frame().mdiArea()->setActiveSubWindow(frame().frame(CMainFrame::Frame::Trace));

    app->router().run(kCmdLanguageChinese);
    QApplication::processEvents();
    EXPECT_EQ(language(), Language::Chinese);
    EXPECT_TRUE(qtTranslationInstalled());
    const QStringList chinese = shownMenuTexts();
    EXPECT_TRUE(chinese.contains(QString::fromUtf8("title: 文件(&F)")));
    EXPECT_TRUE(chinese.contains(QString::fromUtf8("title: 语言(&L)")));
    EXPECT_TRUE(chinese.contains(QString::number(kCmdSaveAs) + QString::fromUtf8(": 另存为(&A)...")));
    // Every top-level menu title must contain Chinese once Chinese is chosen.
    for (QAction* top : frame().menuBar()->actions()) EXPECT_TRUE(hasChinese(top->text())) << top->text().toStdString();
    expectCaptions(Language::Chinese);
    EXPECT_EQ(group->previousButton()->text(), QString::fromUtf8("上一个"));
    EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(chineseTextOf(104)));
    // The expected list is given in the same order that sort() produces for these texts.
    EXPECT_EQ(messageBoxButtons(), QStringList({QString::fromUtf8("取消"), QString::fromUtf8("否(&N)"),
                                                QString::fromUtf8("是(&Y)")}));
}

TEST_F(LanguageTest, TheChoiceIsKeptAndTheNextStartShowsIt) {
    startProgram();
    app->router().run(kCmdLanguageEnglish);
    // The choice is written to the config file at once, as Language=1 under [PARA], without
    // waiting for the program to exit.
    EXPECT_NE(dir.readText("quarloConfig.ini").find("[PARA]\nLanguage=1\n"), std::string::npos);
    app.reset();
    // The language is forced back to Chinese before the restart, so English after the restart can
    // only come from the kept setting.
    applyLanguage(Language::Chinese);

    app = std::make_unique<CQUARLOApp>(&prompts);
    startProgram();
    EXPECT_EQ(language(), Language::English);
    // No trace is open after the restart, so the frame shows its placeholder title.
    EXPECT_EQ(frame().windowTitle(), "[NULL]");
    EXPECT_EQ(caption(CMainFrame::Frame::Trace), QString::fromUtf8(englishTextOf(6)));
    EXPECT_EQ(frame().menuBar()->actions().front()->text(), "&File");
    app->router().run(kCmdLanguageChinese);
    // Choosing Chinese writes Language=0 straight away, and the placeholder title follows.
    EXPECT_NE(dir.readText("quarloConfig.ini").find("Language=0"), std::string::npos);
    EXPECT_EQ(frame().windowTitle(), QString::fromUtf8("[空]"));
}

}  // namespace
