// The desktop program under the offscreen platform, with scripted answers to its dialogs.

#include "app/CQUARLOApp.h"
#include "app/ChildFrames.h"
#include "app/LengthUnit.h"
#include "app/MainFrm.h"
#include "app/MyOpenDlg.h"
#include "app/ToolIcons.h"
#include "display/GraphWindow.h"
#include "display/PointerReadout.h"
#include "display/qt/TraceShowView.h"
#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/TextTable.h"
#include "platform/QtPrompts.h"
#include "support/CaseName.h"
#include "support/ProgramTest.h"
#include "support/ScriptedPrompts.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"
#include "sorfile/bellcorefile.h"
#include "synth/TraceSynth.h"

#include <QAction>
#include <QScrollBar>
#include <QApplication>
#include <QMdiArea>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QAbstractButton>
#include <QStatusBar>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace fv;
using namespace fv::test;

namespace {

// Fixture for the whole program. It relies on ProgramTest for app, the temporary folder dir and
// prompts, which records each message the program shows and hands back queued answers in order.
class AppTest : public ProgramTest {
protected:
    // Starts the program with the given arguments at a fixed 1200 by 800 size, so every layout
    // check sees the same geometry. It then lets pending events run, so resizes and activations
    // have landed before a test looks. A failed ASSERT only leaves this helper, so the calling
    // test goes on and reports its own failures.
    void start(const QStringList& args = {}) {
        ASSERT_TRUE(app->startUp(args, false));
        app->mainFrame().resize(1200, 800);
        app->mainFrame().show();
        QApplication::processEvents();
    }
    // Writes a generated trace of the given number of points under name in the temporary folder
    // and returns the path that dir.write gives back. 200 points keeps bulk cases small; 20000
    // gives the graph enough length to zoom and scroll.
    std::string trace(const std::string& name, int points = 2000) { return dir.write(name, basicFile(points).build()); }
    QString title(CMainFrame::Frame f) { return app->mainFrame().frame(f)->windowTitle(); }
    // Asks the router, not the QAction, so the answer is the state the router computes at that
    // moment even if no refresh has reached the actions yet.
    bool enabled(int id) { return app->router().isEnabled(id); }
};

}  // namespace

TEST_F(AppTest, StartsWithoutAFileShowingFiveEmptyWindows) {
    start();
    CQUARLODoc& doc = app->document();
    // A fresh start opens nothing, yet all five child windows exist and the caption shows the
    // empty marker in square brackets.
    EXPECT_EQ(doc.openCount, 0);
    EXPECT_EQ(app->mainFrame().windowTitle(), QString::fromUtf8("[空]"));
    EXPECT_EQ(app->mainFrame().mdiArea()->subWindowList().size(), 5);
    EXPECT_EQ(title(CMainFrame::Frame::Trace), QString::fromUtf8(textOf(6)));
    EXPECT_EQ(title(CMainFrame::Frame::Event), QString::fromUtf8(textOf(8)));
    EXPECT_EQ(title(CMainFrame::Frame::Para1), QString::fromUtf8("标尺"));
    EXPECT_EQ(title(CMainFrame::Frame::Para2), QString::fromUtf8(textOf(7)));
    EXPECT_EQ(title(CMainFrame::Frame::Group), QString::fromUtf8(textOf(5)));
    // Each of the five views got exactly one initial update at start; the streamed index names the
    // view that failed.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(app->view(i)->initialUpdates(), 1) << i;
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(AppTest, StartsOnTheFileOfTheCommandLine) {
    // The blank in the name and the surrounding quotes below check that one quoted argument
    // reaches the program as a single path with the quotes removed.
    const std::string path = trace("with blanks.sor");
    start({QString::fromStdString("\"" + path + "\"")});
    EXPECT_EQ(app->document().openCount, 1);
    // The main caption is the opened path in square brackets, the trace frame becomes the active
    // child, and the path heads the recent list kept in the default QSettings store.
    EXPECT_EQ(app->mainFrame().windowTitle(), QString::fromStdString("[" + path + "]"));
    EXPECT_EQ(app->mainFrame().mdiArea()->activeSubWindow(), app->mainFrame().frame(CMainFrame::Frame::Trace));
    EXPECT_EQ(QSettings().value("Recent File List").toStringList().value(0), QString::fromStdString(path));
}

TEST_F(AppTest, SeveralFilesOnTheCommandLineOpenInNameOrder) {
    // Created and passed as b then a, yet slot 0 gets a: command-line files are sorted by name
    // before opening.
    const std::string b = trace("b.sor"), a = trace("a.sor");
    start({QString::fromStdString(b), QString::fromStdString(a)});
    CQUARLODoc& doc = app->document();
    ASSERT_EQ(doc.openCount, 2);
    EXPECT_EQ(doc.slots[0].path, a);
    EXPECT_EQ(doc.slots[1].path, b);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(AppTest, TwelveFilesOnTheCommandLineOpenTenAndRefuseTheRest) {
    QStringList args;
    for (int i = 11; i >= 0; --i) {
        // Builds two-digit names from 10 + i, so i = 11 gives t21.sor and i = 0 gives t10.sor; the
        // twelve files t10 to t21 are passed highest first.
        const std::string name = std::string("t") + char('0' + (10 + i) / 10) + char('0' + (10 + i) % 10) + ".sor";
        args << QString::fromStdString(trace(name, 200));
    }
    start(args);
    CQUARLODoc& doc = app->document();
    // Slot 0 holding t10 and slot 9 holding t19 show that the lowest ten names fill the slots
    // after sorting. The two left over, t20 and t21, each bring one refusal message with the same
    // text.
    EXPECT_EQ(doc.openCount, kMaxSlots);
    EXPECT_EQ(doc.slots[0].path, dir.path() + "/t10.sor");
    EXPECT_EQ(doc.slots[9].path, dir.path() + "/t19.sor");
    ASSERT_EQ(prompts.messages.size(), 2u);
    for (const auto& m : prompts.messages) EXPECT_EQ(m.text, textOf(148));
}

TEST_F(AppTest, AnUnquotedNameWithBlanksIsStillOneFile) {
    const std::string path = trace("my trace.sor");
    // folder keeps its trailing slash, so the first argument ends in "my" and the second is the
    // rest of the name; the program must join them with a blank to find the one file.
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    start({QString::fromStdString(folder + "my"), "trace.sor"});
    ASSERT_EQ(app->document().openCount, 1);
    EXPECT_EQ(app->document().currentTrace().path, path);
}

TEST_F(AppTest, FilesDroppedOnTheWindowOpenInNameOrder) {
    start();
    const std::string c = trace("c.sor"), a = trace("a.sor"), b = trace("b.sor");
    QMimeData data;
    // Three local files out of name order plus a web address. Only the local ones are opened, so
    // the count below is three, and they land in slots sorted by name.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(c)), QUrl::fromLocalFile(QString::fromStdString(a)),
                  QUrl::fromLocalFile(QString::fromStdString(b)), QUrl("https://example.org/x.sor")});
    CMainFrame& frame = app->mainFrame();
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &enter);
    // The frame must accept the drag enter for a drop to follow at all.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&frame, &drop);
    CQUARLODoc& doc = app->document();
    ASSERT_EQ(doc.openCount, 3);
    EXPECT_EQ(doc.slots[0].path, a);
    EXPECT_EQ(doc.slots[1].path, b);
    EXPECT_EQ(doc.slots[2].path, c);

    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Events start out accepted, so clearing the flag first is what lets the check below see that
    // the frame declined data without file URLs.
    refused.setAccepted(false);
    QApplication::sendEvent(&frame, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(AppTest, TheRecentListKeepsAbsolutePaths) {
    start();
    const std::string path = trace("rel.sor");
    // Switches the working directory to the temporary folder so the open below is given a relative
    // name; the recent list must still store the absolute path that trace returned.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    app->openDocumentFile("rel.sor");
    ASSERT_EQ(app->document().openCount, 1);
    EXPECT_EQ(QSettings().value("Recent File List").toStringList().value(0), QString::fromStdString(path));
}

TEST_F(AppTest, AShortCommandLineIsRefusedAsNotATraceFile) {
    // Two characters are too short to be taken as a trace file name, so exactly one message with
    // this caption appears and nothing opens.
    start({"ab"});
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, textOf(147));
    EXPECT_EQ(app->document().openCount, 0);
}

TEST_F(AppTest, FramesCannotBeClosed) {
    start();
    ChildFrame* f = app->mainFrame().frame(CMainFrame::Frame::Event);
    // close() returning false means the frame ignored its close event, so it stays visible.
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(f->isVisible());
    // The title bar has no close button, and the system menu's Close entry, found by its standard
    // shortcut, is present but disabled. sawClose makes sure the loop did not pass vacuously.
    EXPECT_FALSE(f->windowFlags() & Qt::WindowCloseButtonHint);
    bool sawClose = false;
    for (QAction* a : f->systemMenu()->actions())
        if (a->shortcut() == QKeySequence::Close) {
            sawClose = true;
            EXPECT_FALSE(a->isEnabled());
        }
    EXPECT_TRUE(sawClose);
}

TEST_F(AppTest, QuittingAsksBeforeAModifiedTraceIsLost) {
    start();
    app->openDocumentFile(trace("m.sor"));
    // Marks the trace as changed so quitting has something to lose.
    app->document().currentTrace().modified = 1;
    // The queued Cancel answers the save question asked during close, so the close is refused and
    // the window stays.
    prompts.answers.push_back(PromptAnswer::Cancel);
    EXPECT_FALSE(app->mainFrame().close());
    EXPECT_TRUE(app->mainFrame().isVisible());
    ASSERT_EQ(prompts.messages.size(), 1u);
    // Exactly one question was asked, and it offered Yes, No and Cancel buttons.
    EXPECT_EQ(prompts.messages[0].buttons, PromptButtons::YesNoCancel);
    // Answering No discards the change, so the second close goes through.
    prompts.answers.push_back(PromptAnswer::No);
    EXPECT_TRUE(app->mainFrame().close());
}

TEST(ChildLayout, TilesByTheIntegerFormulas) {
    struct Case {
        int w, h;
    } cases[] = {{1200, 700}, {1001, 599}};
    for (const Case& c : cases) {
        const ChildLayout l = layoutFor(c.w, c.h);
        EXPECT_EQ(l.group, QRect(0, 0, c.w / 3, c.h / 3));
        EXPECT_EQ(l.para1, QRect(0, c.h / 3, c.w / 3, c.h / 3));
        EXPECT_EQ(l.para2, QRect(0, 2 * c.h / 3, c.w / 3, c.h / 3));
        // The right column starts at (w - 3) / 3 and is twice that wide. For 1200 wide that is x =
        // 399 and width 798, one pixel left of the 400-wide left column's edge; the event table
        // takes the bottom third under the trace graph.
        EXPECT_EQ(l.event, QRect((c.w - 3) / 3, 2 * c.h / 3, 2 * (c.w - 3) / 3, c.h / 3));
        EXPECT_EQ(l.trace, QRect((c.w - 3) / 3, 0, 2 * (c.w - 3) / 3, 2 * c.h / 3));
    }
}

TEST_F(AppTest, ResizingRetilesEveryWindow) {
    start();
    CMainFrame& frame = app->mainFrame();
    // The trace frame is moved away first, so a correct geometry afterwards can only come from
    // retiling.
    frame.frame(CMainFrame::Frame::Trace)->move(300, 300);  // the user moved it
    for (QSize size : {QSize(1000, 700), QSize(1400, 900)}) {
        frame.resize(size);
        QApplication::processEvents();
        // The layout is computed from the MDI area's viewport, not from the frame's outer size,
        // because that is the space the children are tiled into.
        const QSize area = frame.mdiArea()->viewport()->size();
        const ChildLayout l = layoutFor(area.width(), area.height());
        EXPECT_EQ(frame.frame(CMainFrame::Frame::Trace)->geometry(), l.trace);
        EXPECT_EQ(frame.frame(CMainFrame::Frame::Group)->geometry(), l.group);
        EXPECT_EQ(frame.frame(CMainFrame::Frame::Event)->geometry(), l.event);
    }
}

TEST_F(AppTest, CommandsAreEnabledByTheDocumentsState) {
    start();
    // Commands that act on an open file; with nothing open, every one of them must be disabled.
    const int needFile[] = {kCmdClose, kCmdCloseAll, kCmdSave, kCmdSaveAs, kCmdEditFileInfo,
                            kCmdAddNonReflectiveEvent, kCmdAddReflectiveEvent};
    for (int id : needFile) EXPECT_FALSE(enabled(id)) << id;
    for (int id : {kCmdZoomOut, kCmdShowWholeTrace}) EXPECT_FALSE(enabled(id)) << id;
    // Open, tile, length unit and about do not depend on a document.
    for (int id : {kCmdOpen, kCmdTile, kCmdLengthUnit, kCmdAbout}) EXPECT_TRUE(enabled(id)) << id;
    // Without a handler, or with the analysis switch off, commands stay disabled.
    for (int id : {kCmdToolbarSpare1, kCmdToolbarSpare2, kCmdToolbarSpare3, kCmdToolbarSpare4, kCmdScanTrace, kCmdNew})
        EXPECT_FALSE(enabled(id)) << id;

    // Opening a file enables all of the file-bound commands at once.
    app->openDocumentFile(trace("a.sor"));
    for (int id : needFile) EXPECT_TRUE(enabled(id)) << id;
    // Zooming out needs a window that is, or may be, zoomed; the graph's update after an
    // open counts the window as possibly zoomed.
    CQUARLODoc& doc = app->document();
    EXPECT_TRUE(enabled(kCmdZoomOut));
    // Clearing both zoom flags is what disables zoom-out and show-whole-trace; a vertical zoom
    // alone re-enables both.
    doc.zoomedH = doc.zoomedV = 0;
    EXPECT_FALSE(enabled(kCmdZoomOut));
    EXPECT_FALSE(enabled(kCmdShowWholeTrace));
    doc.zoomedV = 1;
    EXPECT_TRUE(enabled(kCmdZoomOut));
    EXPECT_TRUE(enabled(kCmdShowWholeTrace));
    // With the analysis switch on, the scan command becomes available once a file is open.
    doc.analysisSwitch = 1;
    EXPECT_TRUE(enabled(kCmdScanTrace));
}

TEST_F(AppTest, ClosingFollowsTheLowestSlotAndEmptiesTheCaptions) {
    start();
    app->openDocumentFile(trace("a.sor"));
    app->openDocumentFile(trace("b.sor"));
    // Close acts on the current trace, b in slot 1. The current slot then falls back to slot 0,
    // the lowest one still open.
    app->router().run(kCmdClose);
    EXPECT_EQ(app->document().openCount, 1);
    EXPECT_EQ(app->document().currentSlot, 0);
    app->router().run(kCmdCloseAll);
    EXPECT_EQ(app->document().openCount, 0);
    EXPECT_EQ(app->mainFrame().windowTitle(), QString::fromUtf8("[空]"));
    // Closing all empties the caption and tells the views that the set of traces changed.
    EXPECT_EQ(app->view(1)->lastHint(), kHintTracesChanged);
}

TEST_F(AppTest, TheLengthUnitDialogRefreshesTheViewsEvenWhenCancelled) {
    start();
    int asked = -1;
    // Replaces the length unit dialog with a function that records the current unit it is given
    // and returns -1, the cancel value.
    app->askLengthUnit = [&](int current) {
        asked = current;
        return -1;  // Cancel
    };
    app->router().run(kCmdLengthUnit);
    EXPECT_EQ(asked, 0);
    // Even after a cancel, the views get the length unit hint, while the document's unit stays 0.
    EXPECT_EQ(app->view(2)->lastHint(), kHintLengthUnit);
    EXPECT_EQ(app->document().lengthUnit, 0);
    app->askLengthUnit = [](int) { return 2; };
    app->router().run(kCmdLengthUnit);
    EXPECT_EQ(app->document().lengthUnit, 2);
    // A chosen unit, 2 here, is stored in the document and written as LengthUnit=2 to
    // quarloConfig.ini inside the temporary folder.
    EXPECT_NE(dir.readText("quarloConfig.ini").find("LengthUnit=2"), std::string::npos);
}

TEST(LengthUnitDialog, ShowsItsTextsAndTheCurrentUnit) {
    CLengthUnit dlg(1);
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(textOf(112)));
    EXPECT_EQ(dlg.unit(), 1);
    // Controls of this dialog are found by objectName, which holds their numeric id as text.
    auto* miles = dlg.findChild<QWidget*>("1087");
    ASSERT_NE(miles, nullptr);
    EXPECT_EQ(miles->property("text").toString(), QString::fromUtf8(textOf(115)));
    // A unit outside the dialog's choices, 7 here, is shown as unit 0.
    EXPECT_EQ(CLengthUnit(7).unit(), 0);
}

TEST_F(AppTest, MenusCarryTheProgramsCommandsInOrder) {
    start();
    const QList<QAction*> top = app->mainFrame().menuBar()->actions();
    QStringList titles;
    for (QAction* a : top) titles << a->text();
    // Six top-level menus, in this order, while a child window is active.
    EXPECT_EQ(titles, QStringList({QString::fromUtf8("文件(&F)"), QString::fromUtf8("打印"), QString::fromUtf8("编辑(&E)"),
                                   QString::fromUtf8("查看(&V)"), QString::fromUtf8("窗口(&W)"),
                                   QString::fromUtf8("帮助(&H)")}));
    QStringList fileIds;
    // Each item is listed by its objectName, which carries the command id, with "-" for
    // separators, so both order and separator placement are checked.
    for (QAction* a : top[0]->menu()->actions()) fileIds << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(fileIds, QStringList({"57601", "-", "57602", "32780", "-", "57603", "57604", "32900", "-", "32807", "32816",
                                    "-", "57665", "-", "-", "57616"}));
    QStringList toolIds;
    // The toolbar is found by its objectName; its list ends in a separator and the about command.
    for (QAction* a : app->mainFrame().findChild<QToolBar*>("toolbar128")->actions())
        toolIds << (a->isSeparator() ? "-" : a->objectName());
    EXPECT_EQ(toolIds, QStringList({"57601", "57602", "57603", "32808", "32868", "32830", "32831", "32815",
                                    "32869", "32781", "32772", "32773", "32870", "32784", "32771", "32806",
                                    "32853", "32871", "32792", "32793", "32795", "-", "57664"}));
    // The tool tip and the status tip of a command come from different texts.
    EXPECT_EQ(app->router().action(kCmdZoomOut)->toolTip(), QString::fromUtf8("缩小"));
    EXPECT_EQ(app->router().action(kCmdZoomOut)->statusTip(), QString::fromUtf8("缩小一级"));
}

TEST_F(AppTest, WithNoActiveChildTheFramesOwnMenuShows) {
    start();
    auto titles = [this] {
        QStringList t;
        for (QAction* a : app->mainFrame().menuBar()->actions()) t << a->text();
        return t;
    };
    // With no active child, the menu bar switches to the frame's own three menus.
    app->mainFrame().mdiArea()->setActiveSubWindow(nullptr);
    EXPECT_EQ(titles(), QStringList({"File(&F)", "view(&V)", "Help(&H)"}));
    // Command 59392 starts checked, and running it toggles the check off.
    EXPECT_TRUE(app->router().action(59392)->isChecked());
    app->router().run(59392);
    EXPECT_FALSE(app->router().action(59392)->isChecked());
    // Activating a child brings its menus back, as the first title shows.
    app->mainFrame().mdiArea()->setActiveSubWindow(app->mainFrame().frame(CMainFrame::Frame::Event));
    EXPECT_EQ(titles().value(0), QString::fromUtf8("文件(&F)"));
}

TEST_F(AppTest, ScrollBarsMoveTheGraphWindow) {
    start();
    app->openDocumentFile(trace("s.sor", 20000));
    CQUARLODoc& doc = app->document();
    CTraceShowView* view = app->traceView();
    // Zoomed to a tenth of the trace, at its start.
    doc.kmPerDiv /= 10;
    doc.viewStartKm = 0;
    doc.zoomedH = 1;
    // Repainting lays out the graph so the scroll bar ranges reflect the zoom before the steps
    // below.
    view->graphArea()->repaint();
    // The graph spans ten divisions, so one pixel covers 10 * kmPerDiv / width km. With kmPerDiv
    // at 0.5 and a 1000-pixel graph that is 0.005 km, the distance one single step moves.
    const double pixelKm = 10.0 * doc.kmPerDiv / view->graphArea()->width();
    view->horizontalBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_NEAR(doc.viewStartKm, pixelKm, 1e-6);
    view->horizontalBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step adds two divisions to the start.
    EXPECT_NEAR(doc.viewStartKm, pixelKm + 2 * doc.kmPerDiv, 1e-5);
    view->horizontalBar()->triggerAction(QAbstractSlider::SliderToMinimum);  // only a hint
    EXPECT_NEAR(doc.viewStartKm, pixelKm + 2 * doc.kmPerDiv, 1e-5);
    // The scroll still tells view 1 with the scrolled hint.
    EXPECT_EQ(app->view(1)->lastHint(), kHintScrolled);

    // Showing the whole trace returns the start to zero, clears the horizontal zoom and sends a
    // redraw hint.
    app->router().run(kCmdShowWholeTrace);
    EXPECT_EQ(doc.viewStartKm, 0.0f);
    EXPECT_EQ(doc.zoomedH, 0);
    EXPECT_EQ(app->view(1)->lastHint(), kHintRedraw);
}

TEST_F(AppTest, TheStatusBarReadsTheDistanceAndLevelUnderThePointer) {
    start();
    QLabel* pane = app->mainFrame().readoutPane();
    ASSERT_NE(pane, nullptr);
    // The readout label lives inside the status bar.
    EXPECT_TRUE(app->mainFrame().statusBar()->isAncestorOf(pane));
    QWidget* graph = app->traceView()->graphArea();
    QTest::mouseMove(graph, QPoint(200, 100));
    EXPECT_EQ(pane->text(), "");  // no trace open
    app->openDocumentFile(trace("r.sor", 20000));
    QTest::mouseMove(graph, QPoint(250, 100));
    // The expected reading is computed by pointerReadoutText from the document, the pointer's x
    // and the graph width. These are the same inputs the pane is fed, so the pane text must match
    // it exactly.
    const QString reading = QString::fromStdString(pointerReadoutText(app->document(), 250, graph->width()));
    EXPECT_FALSE(reading.isEmpty());
    EXPECT_EQ(pane->text(), reading);
    QEvent leave(QEvent::Leave);
    // Leaving the graph clears the pane; moving back over it fills the pane again.
    QApplication::sendEvent(graph, &leave);
    EXPECT_EQ(pane->text(), "");
    QTest::mouseMove(graph, QPoint(260, 100));
    EXPECT_FALSE(pane->text().isEmpty());
    // Closing all files clears the pane even though the pointer has not moved.
    app->router().run(kCmdCloseAll);
    EXPECT_EQ(pane->text(), "");  // the trace under the pointer is gone
}

TEST_F(AppTest, TheOpenDialogPreviewsTheSelectedTrace) {
    CMyOpenDlg dlg;
    // The upper-case .SOR extension is still previewed as a trace, and the info text starts with a
    // fixed text from the table.
    dlg.onSelectionChanged(QString::fromStdString(trace("p.SOR", 20000)));
    EXPECT_TRUE(dlg.previewValid());
    EXPECT_TRUE(dlg.infoText().startsWith(QString::fromUtf8(textOf(25))));
    // A text file gives no preview, and the info text becomes three blanks.
    dir.writeText("notes.txt", "x");
    dlg.onSelectionChanged(QString::fromStdString(dir.path() + "/notes.txt"));
    EXPECT_FALSE(dlg.previewValid());
    EXPECT_EQ(dlg.infoText(), "   ");
}

TEST_F(AppTest, ScreenshotOfTheMainWindowWithTwoTraces) {
    start();
    // Both example traces come from the folder compiled in as FIBROVUE_EXAMPLES_DIR; the second
    // open makes the short trace current.
    app->openDocumentFile(FIBROVUE_EXAMPLES_DIR "/demo-1550nm.sor");
    app->openDocumentFile(FIBROVUE_EXAMPLES_DIR "/short-1310nm.sor");
    // Make the longer trace current again, with its whole length in view.
    CQUARLODoc& doc = app->document();
    // Markers are mapped onto slot 0 before it becomes current, and the null sender lets every
    // view take the traces-changed hint.
    doc.MapMarkersToTrace(0);
    doc.currentSlot = 0;
    doc.updateAllViews(nullptr, kHintTracesChanged);
    app->router().run(kCmdShowWholeTrace);
    // Lets the views repaint before the window is grabbed.
    QApplication::processEvents();
    const QImage shot = app->mainFrame().grab().toImage();
    // The image is saved into the build folder; the only check is that saving worked.
    EXPECT_TRUE(shot.save(QString(FIBROVUE_BUILD_DIR) + "/main-window.png"));
    // The graph shows the current trace in slot 0's red.
    const QImage graph = app->traceView()->composeFrame();
    // Counts pixels of pure red in the composed graph. More than one graph width of them means a
    // curve was drawn, not just a stray mark.
    int red = 0;
    for (int y = 0; y < graph.height(); ++y)
        for (int x = 0; x < graph.width(); ++x) red += graph.pixel(x, y) == qRgb(255, 0, 0);
    EXPECT_GT(red, graph.width());
    // The trace frame's title is the caption formatted for slot 0 with the current scales.
    EXPECT_EQ(app->mainFrame().frame(CMainFrame::Frame::Trace)->windowTitle(),
              QString::fromStdString(formatGraphCaption(0, doc.kmPerDiv, doc.dbPerDiv)));
}

// ---------------------------------------------------------------- bad command lines

struct BadStart {
    // Readable case name, which caseName turns into the test's name.
    const char* what;
    std::string argument;  // "@" stands for the test folder
    int caption;           // -1: no message at all
    int text;              // -1: the text names the file
};

// Parameterized form of AppTest, where each BadStart value is one command line to start the
// program with.
class AppBadStart : public AppTest, public testing::WithParamInterface<BadStart> {};

TEST_P(AppBadStart, SaysWhyAndGoesOnWithAnEmptyDocument) {
    // notes.txt holds a valid trace's bytes, so its refusal comes from the name, not the content.
    dir.write("notes.txt", basicFile(100).build());
    dir.write("issue1.sor", [] {
        SorFile f = basicFile(100);
        // A trace whose map version is set to 100; its case expects a dedicated caption and text
        // pair.
        f.mapVersion = 100;
        return f.build();
    }());
    ::mkdir((dir.path() + "/folder.sor").c_str(), 0755);
    ::mkfifo((dir.path() + "/pipe.sor").c_str(), 0644);
    ::symlink("/proc/self/mem", (dir.path() + "/unreadable.sor").c_str());
    // The folder, the named pipe and the link to /proc/self/mem set up above all end in .sor, yet
    // none can be read as a trace file; each expects the same caption.
    const BadStart& c = GetParam();
    std::string arg = c.argument;
    // Only the first @ is replaced with the temporary folder's path.
    if (size_t at = arg.find('@'); at != std::string::npos) arg.replace(at, 1, dir.path());

    start({QString::fromStdString(arg)});
    CQUARLODoc& doc = app->document();
    // Whatever the failure, the program must come up with an empty document and its five windows,
    // with the trace view initialized once.
    EXPECT_EQ(doc.openCount, 0);
    EXPECT_EQ(app->mainFrame().windowTitle(), QString::fromUtf8("[空]"));
    EXPECT_EQ(app->mainFrame().mdiArea()->subWindowList().size(), 5);
    EXPECT_EQ(app->traceView()->initialUpdates(), 1);
    // A negative caption means no message at all; the test stops here without the follow-up open.
    if (c.caption < 0) {
        EXPECT_TRUE(prompts.messages.empty());
        return;
    }
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, textOf(c.caption));
    // A negative text means the text names the file, so the check is only that it is non-empty.
    if (c.text >= 0) EXPECT_EQ(prompts.messages[0].text, textOf(c.text));
    else EXPECT_FALSE(prompts.messages[0].text.empty());
    // The program goes on: a good file opens afterwards.
    app->openDocumentFile(trace("good.sor"));
    EXPECT_EQ(doc.openCount, 1);
}

// Two quotes are refused like a short name, while four quotes start silently. The long case
// becomes the folder path, a slash, 590 letters and .sor, so the file name alone is 594
// characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppBadStart,
    testing::Values(BadStart{"one character", "a", 147, -1}, BadStart{"two characters", "ab", 147, -1},
                    BadStart{"two quotes", "\"\"", 147, -1},
                    BadStart{"only quotes", "\"\"\"\"", -1, -1},  // nothing left: no file, no message
                    BadStart{"600 characters", "@/" + std::string(590, 'a') + ".sor", 147, -1},
                    BadStart{"a folder", "@/folder.sor", 136, -1}, BadStart{"a pipe", "@/pipe.sor", 136, -1},
                    BadStart{"unreadable", "@/unreadable.sor", 136, -1},
                    BadStart{"a text file", "@/notes.txt", 147, -1},
                    BadStart{"an issue-1 file", "@/issue1.sor", 137, 138}),
    [](const testing::TestParamInfo<BadStart>& info) { return caseName(info.param.what); });

// ---------------------------------------------------------------- frames, menus, recent files

TEST_F(AppTest, EveryOpenRunsTheInitialUpdateOfAllFiveViews) {
    // Each open reruns the initial update of all five views: one at start plus two opens makes
    // three.
    start();
    // The event frame is made active first, so the check below shows that an open moves activation
    // to the trace frame.
    app->mainFrame().mdiArea()->setActiveSubWindow(app->mainFrame().frame(CMainFrame::Frame::Event));
    app->openDocumentFile(trace("a.sor"));
    app->openDocumentFile(trace("b.sor"));
    for (int i = 0; i < 5; ++i) EXPECT_EQ(app->view(i)->initialUpdates(), 3) << i;
    EXPECT_EQ(app->mainFrame().mdiArea()->activeSubWindow(), app->mainFrame().frame(CMainFrame::Frame::Trace));
    EXPECT_EQ(app->mainFrame().mdiArea()->subWindowList().size(), 5);  // created once
}

TEST_F(AppTest, TheTileCommandPutsMovedWindowsBack) {
    start();
    CMainFrame& frame = app->mainFrame();
    // Group is resized, Para2 moved and Trace maximized: three different ways a user can disturb
    // the tiling.
    frame.frame(CMainFrame::Frame::Group)->setGeometry(200, 150, 90, 80);
    frame.frame(CMainFrame::Frame::Para2)->move(500, 10);
    frame.frame(CMainFrame::Frame::Trace)->showMaximized();
    app->router().run(kCmdTile);
    const QSize area = frame.mdiArea()->viewport()->size();
    const ChildLayout l = layoutFor(area.width(), area.height());
    // Tiling un-maximizes the trace frame and puts all five children on the layout computed from
    // the viewport.
    EXPECT_FALSE(frame.frame(CMainFrame::Frame::Trace)->isMaximized());
    EXPECT_EQ(frame.frame(CMainFrame::Frame::Group)->geometry(), l.group);
    EXPECT_EQ(frame.frame(CMainFrame::Frame::Para1)->geometry(), l.para1);
    EXPECT_EQ(frame.frame(CMainFrame::Frame::Para2)->geometry(), l.para2);
    EXPECT_EQ(frame.frame(CMainFrame::Frame::Event)->geometry(), l.event);
    EXPECT_EQ(frame.frame(CMainFrame::Frame::Trace)->geometry(), l.trace);
}

namespace {

// "-" for a separator, else "id text".
QStringList menuItems(QMenu* menu) {
    QStringList items;
    // Items are compared as objectName plus text, so a changed id, label or shortcut after the tab
    // all show up.
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QString("-") : a->objectName() + " " + a->text());
    return items;
}

QStringList fromUtf8(std::initializer_list<const char*> texts) {
    // Turns each UTF-8 literal into a QString, for the lists of Chinese texts.
    QStringList l;
    for (const char* t : texts) l << QString::fromUtf8(t);
    return l;
}

}  // namespace

TEST_F(AppTest, MenuItemsTextsAndSeparatorsInOrder) {
    start();
    const QList<QAction*> top = app->mainFrame().menuBar()->actions();
    // Guards the indexing of top[0] to top[5] below.
    ASSERT_EQ(top.size(), 6);
    // These two item labels come from the text table through named constants, so the test follows
    // the table.
    const std::string upload = std::string("32807 ") + textOf(kTextUploadMenuItem);
    const std::string linkTest = std::string("32816 ") + textOf(kTextUsbLinkTestMenuItem);
    // The File menu expects two separators in a row before the recent-files submenu. The View menu
    // ends in a language submenu identified by name rather than by number.
    const QStringList expected[6] = {
        fromUtf8({"57601 打开(&O)...\tCtrl+O", "-", "57602 关闭当前文件(&C)", "32780 关闭全部文件", "-",
                  "57603 保存(&S)\tCtrl+S", "57604 另存为(&A)...", "32900 导出 PDF…", "-", upload.c_str(), linkTest.c_str(),
                  "-", "57665 退出(&X)", "-", "-", "57616 最近文件"}),
        fromUtf8({"32830 打印", "32831 打印预览(&V)", "-", "32811 批量文件打印", "32812 批量文件打印预览", "-",
                  "32815 设置打印报告选项", "-", "57606 打印机设置(&R)..."}),
        fromUtf8({"-", "32808 修改文件信息", "32810 批量文件修改"}),
        fromUtf8({"32784 缩小轨迹", "32771 显示整个轨迹", "32806 清除当前文件垂直偏移", "32853 清除全部文件垂直偏移",
                  "32803 长度单位", "languageMenu 语言(&L)"}),
        fromUtf8({"32813 平铺(&T)"}),
        fromUtf8({"57664 关于Fibrovue(&A)..."}),
    };
    for (int i = 0; i < 6; ++i) EXPECT_EQ(menuItems(top[i]->menu()), expected[i]) << i;

    // With no active child, the frame's own menus carry a smaller set of commands, including
    // 57600, which the child menus do not list.
    app->mainFrame().mdiArea()->setActiveSubWindow(nullptr);
    const QList<QAction*> frameTop = app->mainFrame().menuBar()->actions();
    ASSERT_EQ(frameTop.size(), 3);
    auto ids = [](QMenu* m) {
        QStringList l;
        for (QAction* a : m->actions()) l << (a->isSeparator() ? QString("-") : a->objectName());
        return l;
    };
    EXPECT_EQ(ids(frameTop[0]->menu()),
              QStringList({"57600", "57601", "57606", "-", "32807", "32816", "-", "57616", "-", "57665"}));
    EXPECT_EQ(ids(frameTop[1]->menu()), QStringList({"59392", "59393", "32797", "32798", "32799"}));
    EXPECT_EQ(ids(frameTop[2]->menu()), QStringList({"57664"}));
}

TEST_F(AppTest, AcceleratorsAndPromptsOfTheCommands) {
    start();
    CommandRouter& r = app->router();
    // Accelerators hang on the actions themselves, including 57607 and 57600, which the child File
    // menu list does not show.
    EXPECT_EQ(r.action(57601)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(r.action(57603)->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(r.action(57607)->shortcut(), QKeySequence("Ctrl+P"));
    EXPECT_EQ(r.action(57600)->shortcut(), QKeySequence("Ctrl+N"));
    struct Prompt {
        int id;
        const char* status;
        const char* tip;
    } prompts[] = {{32771, "显示整个轨迹", "显示整个轨迹"},
                   {32772, "分析插入损耗，激活辅助标识", "分析插入损耗"},
                   {32806, "清除轨迹垂直偏移", "清除当前曲线垂直偏移"},
                   {32815, "打印选项", "设置打印报告选项"},
                   {32795, "scan the trace file", "scan the trace file"},
                   {57601, "Open file", "Open file"}};
    for (const Prompt& p : prompts) {
        EXPECT_EQ(r.action(p.id)->statusTip(), QString::fromUtf8(p.status)) << p.id;
        EXPECT_EQ(r.action(p.id)->toolTip(), QString::fromUtf8(p.tip)) << p.id;
    }
    // The status bar's idle message.
    EXPECT_EQ(app->mainFrame().statusBar()->currentMessage(), "Ready");
    // The message pane and the three lock indicators.
    for (const char* pane : {"lock59137", "lock59138", "lock59139"})
        EXPECT_NE(app->mainFrame().statusBar()->findChild<QLabel*>(pane), nullptr) << pane;
}

TEST_F(AppTest, RecentFilesKeepTheFourLatestInBothFileMenus) {
    start();
    std::vector<std::string> paths;
    // Five traces with 200 points each, while the recent list holds only four.
    for (const char* name : {"a.sor", "b.sor", "c.sor", "d.sor", "e.sor"}) paths.push_back(trace(name, 200));
    for (const std::string& p : paths) app->openDocumentFile(p);
    // Opening b again moves it to the top, so the list reads b, e, d, c and a has dropped off.
    app->openDocumentFile(paths[1]);  // opened again: to the top
    const QStringList expected = {QString::fromStdString(paths[1]), QString::fromStdString(paths[4]),
                                  QString::fromStdString(paths[3]), QString::fromStdString(paths[2])};
    EXPECT_EQ(QSettings().value("Recent File List").toStringList(), expected);

    QList<QMenu*> menus;
    for (QMenu* m : app->mainFrame().findChildren<QMenu*>())
        if (m->menuAction()->objectName() == "57616") menus << m;
    ASSERT_EQ(menus.size(), 2);
    for (QMenu* m : menus) {
        EXPECT_EQ(m->menuAction()->statusTip(), "Recent files");
        ASSERT_EQ(m->actions().size(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m->actions()[i]->text(), QString("&%1 %2").arg(i + 1).arg(expected[i]));
    }

    // An entry opens its file; one that no longer opens stays in the list.
    ASSERT_EQ(::unlink(paths[2].c_str()), 0);
    const int open = app->document().openCount;
    // Entry 3 is c, just deleted. Opening it fails with one message, nothing opens, and the list
    // keeps it in place.
    menus[1]->actions()[3]->trigger();
    EXPECT_EQ(app->document().openCount, open);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, textOf(136));
    EXPECT_EQ(QSettings().value("Recent File List").toStringList(), expected);
    app->router().run(kCmdCloseAll);
    // After closing everything, entry 1 of the other menu opens e, the second entry of the list.
    menus[0]->actions()[1]->trigger();
    EXPECT_EQ(app->document().openCount, 1);
    EXPECT_EQ(app->document().currentTrace().path, paths[4]);
}

TEST_F(AppTest, TheAboutBoxTakesItsCaptionFromTheTextTable) {
    start();
    QString caption;
    QStringList labels;
    bool hasIcon = false;
    // The about box is modal, so run blocks. This zero-delay timer fires inside the box's event
    // loop, reads its caption and labels, and closes it so run can return. If no modal widget is
    // up, nothing is recorded and the checks below fail.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) return;
        caption = box->windowTitle();
        for (QLabel* l : box->findChildren<QLabel*>()) {
            labels << l->text();
            // The program's icon, drawn from its own picture.
            const QPixmap pm = l->pixmap();
            // The icon matches when a label's pixmap equals the program icon rendered at the same
            // size.
            hasIcon = hasIcon || (!pm.isNull() && pm.toImage() == QIcon(appIconFile()).pixmap(pm.size()).toImage());
        }
        box->close();
    });
    app->router().run(kCmdAbout);
    EXPECT_EQ(caption, QString::fromUtf8(textOf(110)));
    EXPECT_TRUE(labels.contains(QString::fromUtf8(textOf(111))));
    EXPECT_TRUE(hasIcon);  // the program's icon
}

TEST(OpenDialog, ShowsTheTraceFilterOnceWithItsHiddenAllButton) {
    // The trace filter text comes out with no blank before the bracket, while a filter built from
    // the name Text and *.txt has one.
    EXPECT_EQ(filterText(traceFileFilters()), QString("BellCore File(*.sor)"));
    EXPECT_EQ(filterText({{"Text", "*.txt"}}), QString("Text (*.txt)"));
    CMyOpenDlg dlg;
    auto* all = dlg.findChild<QWidget*>("1023");
    ASSERT_NE(all, nullptr);
    // Child 1023 exists but is hidden; 1022 and 1009 must exist.
    EXPECT_TRUE(all->isHidden());
    ASSERT_NE(dlg.findChild<QWidget*>("1022"), nullptr);
    ASSERT_NE(dlg.findChild<QWidget*>("1009"), nullptr);
}

TEST_F(AppTest, ADraggedRectangleZoomsTheGraphAndTellsTheOtherViews) {
    start();
    app->openDocumentFile(trace("z.sor", 20000));
    CQUARLODoc& doc = app->document();
    CTraceShowView* view = app->traceView();
    // Repaints first so width, height and the bar's page step reflect the full view before
    // zooming.
    view->graphArea()->repaint();
    const int W = view->graphArea()->width(), H = view->graphArea()->height();
    const float fullKm = doc.kmPerDiv;
    const int fullPage = view->horizontalBar()->pageStep();

    // A rectangle only 10 pixels wide is too narrow to zoom. The scale stays, but the other views
    // still get a redraw hint.
    view->zoomToRect(W / 4, H / 4, W / 4 + 10, H / 2);  // 10 pixels wide: no zoom
    EXPECT_EQ(doc.kmPerDiv, fullKm);
    EXPECT_EQ(app->view(1)->lastHint(), kHintRedraw);

    // Sets view 1's last hint to scrolled, so the redraw check below can only pass on a new hint.
    app->view(1)->onUpdate(nullptr, kHintScrolled);
    view->zoomToRect(W / 2, H / 2, W / 4, H / 4);  // corners in any order
    EXPECT_EQ(doc.zoomedH, 1);
    // Corners are normalized and both edge pixels count. With W = 800 the width is 400 - 200 + 1 =
    // 201 pixels, and 201 * fullKm / 800 is rounded by fitKmStep to the fixed scale stored.
    EXPECT_EQ(doc.kmPerDivFixed, fitKmStep((W / 2 - W / 4 + 1) * double(fullKm) / W));
    EXPECT_LT(doc.kmPerDiv, fullKm);
    // The page step shrinks without a repaint, so the bars are updated during the zoom itself.
    EXPECT_LT(view->horizontalBar()->pageStep(), fullPage);  // the bars follow at once
    EXPECT_EQ(app->view(1)->lastHint(), kHintRedraw);
}

TEST_F(AppTest, TitlesAndCommandStatesFollowEveryUpdateOfTheDocument) {
    start();
    const std::string a = trace("a.sor"), b = trace("b.sor");
    app->openDocumentFile(a);
    app->openDocumentFile(b);
    CQUARLODoc& doc = app->document();
    // Both zoom flags are cleared and the router refreshed, so zoom-out starts disabled.
    doc.zoomedH = doc.zoomedV = 0;
    app->router().refresh();
    ASSERT_FALSE(app->router().action(kCmdZoomOut)->isEnabled());

    // Another view makes the first trace current, as the file-group tree does: no command ran.
    doc.MapMarkersToTrace(0);
    doc.currentSlot = 0;
    doc.updateCaptions();
    // View 4 is the sender, as if the change came from that view. processEvents lets queued
    // updates of captions and command states run.
    doc.updateAllViews(app->view(4), kHintTracesChanged);
    QApplication::processEvents();
    EXPECT_EQ(app->mainFrame().windowTitle(), QString::fromStdString("[" + a + "]"));
    EXPECT_TRUE(app->router().action(kCmdZoomOut)->isEnabled());  // the graph counts it as zoomed
}

TEST_F(AppTest, TheZoomButtonsActOnTheGraphWhileAnotherWindowIsActive) {
    start();
    app->openDocumentFile(trace("w.sor", 20000));
    CQUARLODoc& doc = app->document();
    // A tenth of the scale, with the start two divisions in and the horizontal zoom flag set.
    doc.kmPerDiv /= 10;
    doc.viewStartKm = 2 * doc.kmPerDiv;
    doc.zoomedH = 1;
    // With the event table active, show-whole-trace must still be enabled and handled by the
    // graph.
    app->mainFrame().mdiArea()->setActiveSubWindow(app->mainFrame().frame(CMainFrame::Frame::Event));
    app->router().refresh();
    ASSERT_TRUE(app->router().action(kCmdShowWholeTrace)->isEnabled());
    app->router().action(kCmdShowWholeTrace)->trigger();
    // Handling leaves the view at zero with no horizontal zoom.
    EXPECT_EQ(doc.zoomedH, 0);
    EXPECT_EQ(doc.viewStartKm, 0.0f);
    EXPECT_EQ(app->view(1)->lastHint(), kHintRedraw);  // sent by the graph to the others
}

// The graph's toolbar buttons act on the graph from the event table too, and show its state.
TEST_F(AppTest, TheGraphsButtonsActOnItWhileTheEventTableIsActive) {
    start();
    app->openDocumentFile(trace("g.sor", 2000));
    CQUARLODoc& doc = app->document();
    // Each press first reactivates the event table and refreshes the router, so every command is
    // tried with the graph inactive and must be enabled there.
    auto fromTheEventTable = [&](int id) {
        app->mainFrame().mdiArea()->setActiveSubWindow(app->mainFrame().frame(CMainFrame::Frame::Event));
        app->router().refresh();
        EXPECT_TRUE(app->router().action(id)->isEnabled()) << id;
        app->router().action(id)->trigger();
    };
    // Lock markers toggles the graph's lockAB state, and the action's check mark follows it.
    fromTheEventTable(kCmdLockMarkers);
    EXPECT_TRUE(app->traceView()->interaction().state.lockAB);
    EXPECT_TRUE(app->router().action(kCmdLockMarkers)->isChecked());
    fromTheEventTable(kCmdLockMarkers);
    EXPECT_FALSE(app->traceView()->interaction().state.lockAB);

    // Insertion loss sets aux marker mode 1 and reflectance sets 2; pressing reflectance again
    // while it is active returns to 0.
    fromTheEventTable(kCmdInsertionLossMarkers);
    EXPECT_EQ(doc.auxMarkerMode, 1);
    EXPECT_TRUE(app->router().action(kCmdInsertionLossMarkers)->isChecked());
    fromTheEventTable(kCmdReflectanceMarkers);
    EXPECT_EQ(doc.auxMarkerMode, 2);
    fromTheEventTable(kCmdReflectanceMarkers);
    EXPECT_EQ(doc.auxMarkerMode, 0);

    // A nonzero offset that clear-current-offset must bring back to zero.
    doc.currentTrace().verticalOffset = -3;
    fromTheEventTable(kCmdClearCurrentOffset);
    EXPECT_EQ(doc.currentTrace().verticalOffset, 0.0f);

    fromTheEventTable(kCmdAddNonReflectiveEvent);
    EXPECT_EQ(doc.markerSetSource, 6);  // the splice set-up of a new event has begun
}

TEST(QtPromptsTest, MessageBoxButtonsSpeakTheProgramsLanguage) {
    // The real QtPrompts, which shows a QMessageBox.
    QtPrompts prompts;
    const struct {
        PromptButtons buttons;
        QStringList texts;
        QMessageBox::StandardButton press;
        PromptAnswer answer;
    } cases[] = {
        {PromptButtons::OkCancel, fromUtf8({"确定", "取消"}), QMessageBox::Cancel, PromptAnswer::Cancel},
        {PromptButtons::YesNoCancel, fromUtf8({"是(&Y)", "否(&N)", "取消"}), QMessageBox::No, PromptAnswer::No},
    };
    for (const auto& c : cases) {
        QStringList texts;
        // message() blocks in the box's own loop. This zero-delay timer fires there, collects
        // every button's text and clicks the chosen button so message() returns its answer; if no
        // box is active, nothing is clicked.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            for (QAbstractButton* b : box->buttons()) texts << b->text();
            box->button(c.press)->click();
        });
        EXPECT_EQ(prompts.message("text", "caption", c.buttons), c.answer);
        // Both lists are sorted because the order of buttons in a QMessageBox depends on the
        // platform style.
        texts.sort();
        QStringList expected = c.texts;
        expected.sort();
        EXPECT_EQ(texts, expected);
    }
}

TEST_F(AppTest, ADeepZoomKeepsTheThumbOnTheWholeTrace) {
    start();
    app->openDocumentFile(trace("deep.sor", 20000));
    CQUARLODoc& doc = app->document();
    CTraceShowView* view = app->traceView();
    const double L = doc.currentTrace().totalLengthKm;
    // The scale is set so ten divisions cover L / 5000 km, less than one unit of the bar, hence a
    // page step of 1. For L = 50 km, kmPerDiv is 0.001 and a page is 0.01 km.
    doc.kmPerDiv = float(L / 10 / 5000);  // a page of less than one unit of the bar
    doc.zoomedH = 1;
    view->graphArea()->repaint();
    QScrollBar* bar = view->horizontalBar();
    ASSERT_EQ(bar->pageStep(), 1);
    // One action per position: with tracking on, setting the position would already act,
    // and the repaint that follows puts the thumb back on its rounded place before the
    // explicit action below reads it.
    bar->setTracking(false);
    // The thumb is moved to the bar's maximum, followed by one explicit move action.
    bar->setSliderPosition(bar->maximum());
    bar->triggerAction(QAbstractSlider::SliderMove);
    // The thumb at its end shows the end of the trace, not a point past it.
    EXPECT_NEAR(doc.viewStartKm, L - 10 * double(doc.kmPerDiv), 1e-6 * L);
    bar->setSliderPosition(1500);
    bar->triggerAction(QAbstractSlider::SliderMove);
    // Position 1500 maps to half the trace, so the bar spans the whole trace as 3000 units; for L
    // = 50 km the start becomes 25 km.
    EXPECT_NEAR(doc.viewStartKm, 1500.0 / 3000 * L, 1e-6 * L);
}

TEST_F(AppTest, TheScanCommandRunsOnlyWhileTheAnalysisSwitchIsOn) {
    start();
    // A trace built by the synthesizer with the short preset. It is encoded into a buffer of
    // kFileBufferSize bytes, which is then cut to the length encodeTraceFile returns, written and
    // opened.
    auto slot = std::make_unique<TraceSlot>();
    SynthOptions o;
    o.preset = "short";
    ASSERT_TRUE(synthesizeTrace(o, *slot).ok);
    std::vector<uint8_t> bytes(kFileBufferSize);
    bytes.resize(encodeTraceFile(bytes, *slot, 0));
    app->openDocumentFile(dir.write("short.sor", bytes));
    CQUARLODoc& doc = app->document();
    ASSERT_EQ(doc.openCount, 1);
    TraceSlot& s = doc.currentTrace();
    s.eventCount = 1;  // a list the scan must replace

    app->router().run(kCmdScanTrace);  // switched off: refused
    // The refused scan leaves the single event and the modified flag untouched.
    EXPECT_EQ(s.eventCount, 1);
    EXPECT_EQ(s.modified, 0);

    doc.analysisSwitch = 1;
    app->router().run(kCmdScanTrace);
    // With the switch on, the scan replaces the list with at least five events, marks the trace
    // modified and tells the views that the traces changed.
    EXPECT_GE(s.eventCount, 5);
    EXPECT_EQ(s.modified, 1);
    EXPECT_EQ(app->view(1)->lastHint(), kHintTracesChanged);
}
