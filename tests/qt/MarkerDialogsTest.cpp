// The two modeless marker dialogs in the running program: their texts, the step-by-step
// set-up of an event through them, and the rules that keep the set-up from locking up.

#include "app/CQUARLOApp.h"
#include "app/ChildFrames.h"
#include "app/MainFrm.h"
#include "display/qt/MarkerDialog.h"
#include "display/qt/TraceShowView.h"
#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/TextTable.h"
#include "support/ProgramTest.h"
#include "support/ScriptedPrompts.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace fv;
using namespace fv::test;

namespace {

class MarkerDialogsTest : public ProgramTest {
protected:
    // Every test starts the program with one 2000-point trace open; processing events lets the
    // child windows finish being created.
    void SetUp() override {
        ProgramTest::SetUp();
        startProgram();
        app->openDocumentFile(dir.write("a.sor", basicFile(2000).build()));
        QApplication::processEvents();
    }
    CQUARLODoc& doc() { return app->document(); }
    // dialog() stays null until the first marker command, so the getter can return nullptr.
    QDialog* refl() { return app->mainFrame().reflDialog()->dialog(); }
    QDialog* splice() { return app->mainFrame().spliceDialog()->dialog(); }
    QPushButton* button(QDialog* d, const char* name) { return d->findChild<QPushButton*>(name); }
    // Another child window active, as when the user clicked into the event table.
    void activateEventTable() {
        // A different child window becomes active. The dialogs' buttons must still act on the
        // trace's set-up rather than on whichever window has focus.
        app->mainFrame().mdiArea()->setActiveSubWindow(app->mainFrame().frame(CMainFrame::Frame::Event));
        QApplication::processEvents();
    }
};

TEST_F(MarkerDialogsTest, DialogsAreCreatedOnFirstUseWithTheirTexts) {
    EXPECT_EQ(app->mainFrame().reflDialog()->dialog(), nullptr);
    app->router().run(kCmdAddReflectiveEvent);
    ASSERT_NE(refl(), nullptr);
    EXPECT_TRUE(refl()->isVisible());
    EXPECT_FALSE(refl()->isModal());
    EXPECT_EQ(refl()->windowTitle(), QString::fromUtf8(textOf(104)));
    EXPECT_EQ(refl()->findChild<QLabel*>("1083")->text(), QString::fromUtf8(textOf(105)));
    EXPECT_EQ(button(refl(), "1")->text(), QString::fromUtf8(textOf(106)));
    EXPECT_EQ(button(refl(), "2")->text(), QString::fromUtf8(textOf(74)));
    // The reflective command sets markerSetSource to 4 and auxMarkerMode to 2; OK in the first
    // dialog moves them to 5 and 1.
    EXPECT_EQ(doc().markerSetSource, 4);
    EXPECT_EQ(doc().auxMarkerMode, 2);
    refl()->grab().save(QString(FIBROVUE_BUILD_DIR) + "/dialog_refl3point.png");
    QApplication::processEvents();
    app->mainFrame().grab().save(QString(FIBROVUE_BUILD_DIR) + "/app_three_point_mode.png");
    // The toolbar's mode button shows the mode.
    app->router().refresh();
    EXPECT_TRUE(app->router().action(kCmdReflectanceMarkers)->isChecked());
    EXPECT_FALSE(app->router().action(kCmdInsertionLossMarkers)->isChecked());
}

TEST_F(MarkerDialogsTest, AReflectiveEventThroughBothDialogsWithAnotherWindowActive) {
    TraceSlot& t = doc().currentTrace();
    const int events = t.eventCount;
    app->router().run(kCmdAddReflectiveEvent);
    activateEventTable();
    // OK in the first dialog hides it and creates and shows the second one, even with the event
    // table active.
    QTest::mouseClick(button(refl(), "1"), Qt::LeftButton);
    EXPECT_FALSE(refl()->isVisible());
    ASSERT_NE(splice(), nullptr);
    EXPECT_TRUE(splice()->isVisible());
    EXPECT_EQ(splice()->windowTitle(), QString::fromUtf8(textOf(107)));
    EXPECT_EQ(splice()->findChild<QLabel*>("1082")->text(), QString::fromUtf8(textOf(108)));
    EXPECT_EQ(button(splice(), "1")->text(), QString::fromUtf8(textOf(109)));
    EXPECT_EQ(doc().markerSetSource, 5);
    EXPECT_EQ(doc().auxMarkerMode, 1);
    // Points around marker A that lie between its neighbouring events.
    const int a = doc().markerA;
    // prev ends as the last event index before A and next as the first after A; next stays at
    // pointCount if no event lies after A.
    int prev = 0, next = t.pointCount;
    for (int i = 0; i < t.eventCount; ++i) {
        if (t.events[i].pointIndex < a) prev = t.events[i].pointIndex;
        else if (t.events[i].pointIndex > a && next == t.pointCount) next = t.events[i].pointIndex;
    }
    // The five points are kept strictly between the neighbouring events so the finish is accepted.
    // With events at 0 and 1500 and A at 1000, for example, the points are {1, 1000, 1000, 1005,
    // 1000}.
    const int p[5] = {prev + 1, a, a, std::min(a + 5, next - 1), a};
    for (int i = 0; i < 5; ++i) doc().markerSets[0][i] = p[i];
    doc().activeMarker = 0;
    // An accepted finish adds exactly one event, resets the set-up to 0, hides the dialog and
    // marks the trace modified.
    QTest::mouseClick(button(splice(), "1"), Qt::LeftButton);
    EXPECT_EQ(t.eventCount, events + 1);
    EXPECT_EQ(doc().markerSetSource, 0);
    EXPECT_FALSE(splice()->isVisible());
    EXPECT_EQ(t.modified, 1);
}

TEST_F(MarkerDialogsTest, ARefusedFinishKeepsTheDialogAndCancelEndsIt) {
    app->router().run(kCmdAddNonReflectiveEvent);
    ASSERT_TRUE(splice()->isVisible());
    // A point before the trace's start makes the finish fail. One message is shown, and the dialog
    // and markerSetSource 6 stay as they were.
    doc().markerSets[doc().activeMarker][0] = -5;  // before the start: refused
    doc().markerSets[doc().activeMarker][1] = 0;
    QTest::mouseClick(button(splice(), "1"), Qt::LeftButton);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(splice()->isVisible());
    EXPECT_EQ(doc().markerSetSource, 6);
    activateEventTable();
    // Cancel (button "2") ends the set-up even while another window is active.
    QTest::mouseClick(button(splice(), "2"), Qt::LeftButton);
    EXPECT_FALSE(splice()->isVisible());
    EXPECT_EQ(doc().markerSetSource, 0);
    // Closing by the title bar is a cancel too.
    app->mainFrame().mdiArea()->setActiveSubWindow(app->mainFrame().frame(CMainFrame::Frame::Trace));
    app->router().run(kCmdAddNonReflectiveEvent);
    ASSERT_EQ(doc().markerSetSource, 6);
    // Closing the dialog through close() cancels just as the Cancel button does.
    splice()->close();
    EXPECT_EQ(doc().markerSetSource, 0);
}

TEST_F(MarkerDialogsTest, ClosingTheTraceCancelsTheSetUp) {
    app->router().run(kCmdAddReflectiveEvent);
    ASSERT_TRUE(refl()->isVisible());
    // Closing the trace while a dialog is open resets the set-up, hides the dialog and disables
    // the marker commands.
    app->router().run(kCmdClose);
    EXPECT_EQ(doc().markerSetSource, 0);
    EXPECT_FALSE(refl()->isVisible());
    EXPECT_FALSE(app->router().isEnabled(kCmdInsertionLossMarkers));
    EXPECT_FALSE(app->router().isEnabled(kCmdLockMarkers));
}

}  // namespace
