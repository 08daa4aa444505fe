// The event table inside the program: filled on opening, following the length unit and the
// current trace.

#include "app/CQUARLOApp.h"
#include "app/MainFrm.h"
#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/EventTable.h"
#include "document/MarkerDialogs.h"
#include "panels/EventView.h"
#include "panels/ListCtrlEx.h"
#include "support/ProgramTest.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

using namespace fv;
using namespace fv::test;

using EventViewInProgram = ProgramTest;

// Both files are opened before the document is read, so the table must follow the trace that is
// current after the second opening, not the first one loaded.
TEST_F(EventViewInProgram, FollowsOpeningTheUnitAndClosing) {
    startProgram(1400, 900);
    auto* view = dynamic_cast<CEventView*>(app->view(1));
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->list()->model();
    // With nothing open yet the table starts empty, which makes the later row counts show what
    // opening added.
    EXPECT_EQ(model->rowCount(), 0);

    app->openDocumentFile(FIBROVUE_EXAMPLES_DIR "/short-1310nm.sor");
    app->openDocumentFile(FIBROVUE_EXAMPLES_DIR "/demo-1550nm.sor");
    CQUARLODoc& doc = app->document();
    ASSERT_EQ(doc.openCount, 2);
    const TraceSlot& t = doc.currentTrace();
    ASSERT_GT(t.eventCount, 2);
    EXPECT_EQ(model->rowCount(), t.eventCount);
    // Opening also places the selection: the selected row must equal what rowNearestActiveMarker
    // works out for the document.
    EXPECT_EQ(view->list()->selectedRow(), rowNearestActiveMarker(doc));

    // The prompt is replaced by a lambda that ignores its argument and answers 2, so the command
    // runs without a dialog; unit 2 is the one whose header reads "[mi]".
    app->askLengthUnit = [](int) { return 2; };
    app->router().run(kCmdLengthUnit);
    EXPECT_EQ(model->headerData(kColLocation, Qt::Horizontal).toString(), QString::fromUtf8("位置[mi]"));
    // The header alone could change without the cells; rebuilding row 1 with eventRowsOf in unit 2
    // and comparing its location cell shows the existing rows were re-formatted too. Row 1 exists
    // because eventCount was asserted above 2.
    std::vector<EventRow> rows;
    eventRowsOf(t, 2, rows);
    EXPECT_EQ(model->data(model->index(1, kColLocation)).toString(), QString::fromUtf8(rows[1].cells[kColLocation]));

    // Pending layout and paint events run first, so the saved picture shows the filled table and
    // the mile header.
    QApplication::processEvents();
    EXPECT_TRUE(app->mainFrame().grab().save(QString(FIBROVUE_BUILD_DIR) + "/main-window-event-table.png"));

    // Closing one file leaves another current, and the row count must match that trace; after
    // closing every file the table is empty again.
    closeCurrent(doc);
    EXPECT_EQ(model->rowCount(), doc.currentTrace().eventCount);
    closeAll(doc);
    EXPECT_EQ(model->rowCount(), 0);
}

// "修改事件" re-measures an event with the marker mode its kind needs: the four-point mode
// and its dialog for a splice (the active marker moves onto it), the three-point mode and
// its dialog for a reflection (the marker stays).
TEST_F(EventViewInProgram, ModifyStartsTheModeOfTheEventsKind) {
    startProgram(1400, 900);
    app->openDocumentFile(FIBROVUE_EXAMPLES_DIR "/demo-1550nm.sor");
    CQUARLODoc& doc = app->document();
    auto* view = dynamic_cast<CEventView*>(app->view(1));
    ASSERT_NE(view, nullptr);
    const TraceSlot& t = doc.currentTrace();
    // -1 means not found yet, and the ASSERT_GT checks below reject both that and event 0, which
    // the loop skips. A reflective event only counts when its endFlag is 0, so an end event of
    // that type is passed over.
    int splice = -1, reflection = -1;
    for (int i = 1; i < t.eventCount; ++i) {
        if (t.events[i].type == kEventNonReflective && splice < 0) splice = i;
        if (t.events[i].type == kEventReflective && t.events[i].endFlag == 0 && reflection < 0) reflection = i;
    }
    ASSERT_GT(splice, 0);
    ASSERT_GT(reflection, 0);
    // Sets the current index with ClearAndSelect and Rows, so the whole row is selected as a
    // user's pick would select it.
    auto select = [&](int r) {
        QAbstractItemModel* model = view->list()->model();
        view->list()->selectionModel()->setCurrentIndex(model->index(r, 0),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };

    select(splice);
    view->runMenuCommand(kCmdModifyEvent);
    // For a splice the expected state is set source 3, four-point mode 1, the edited event
    // recorded, and the active marker (A when activeMarker is 0, else B) moved to the event's
    // pointIndex.
    EXPECT_EQ(doc.markerSetSource, 3);
    EXPECT_EQ(doc.editEvent, splice);
    EXPECT_EQ(doc.auxMarkerMode, 1);
    EXPECT_EQ(doc.activeMarker == 0 ? doc.markerA : doc.markerB, t.events[splice].pointIndex);
    ASSERT_NE(doc.spliceDialog, nullptr);
    EXPECT_TRUE(doc.spliceDialog->dialogShown());

    // While that set-up runs, another modify is ignored.
    select(reflection);
    view->runMenuCommand(kCmdModifyEvent);
    EXPECT_EQ(doc.editEvent, splice);

    // Ending the splice set-up hides its dialog; the active marker is read afterwards so the
    // reflection case can show that it stays where it is.
    cancelEventSetup(doc);
    EXPECT_FALSE(doc.spliceDialog->dialogShown());
    const int marker = doc.activeMarker == 0 ? doc.markerA : doc.markerB;
    select(reflection);
    view->runMenuCommand(kCmdModifyEvent);
    // A reflection uses set source 1 and mode 2, and the marker read before the command is
    // unchanged.
    EXPECT_EQ(doc.markerSetSource, 1);
    EXPECT_EQ(doc.editEvent, reflection);
    EXPECT_EQ(doc.auxMarkerMode, 2);
    EXPECT_EQ(doc.activeMarker == 0 ? doc.markerA : doc.markerB, marker);
    ASSERT_NE(doc.reflDialog, nullptr);
    EXPECT_TRUE(doc.reflDialog->dialogShown());
}
