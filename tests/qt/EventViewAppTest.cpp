// The event table inside the program: filled on opening, following the length unit and the
// current trace.

#include "app/CQUARLOApp.h"
#include "app/MainFrm.h"
#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/EventTable.h"
#include "panels/EventView.h"
#include "panels/ListCtrlEx.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

using namespace fv;
using namespace fv::test;

TEST(EventViewInProgram, FollowsOpeningTheUnitAndClosing) {
    TempDir dir, home;
    dir.enter();
    ::setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    ScriptedPrompts prompts;
    CQUARLOApp app(&prompts);
    ASSERT_TRUE(app.startUp({}, false));
    app.mainFrame().resize(1400, 900);
    app.mainFrame().show();
    auto* view = dynamic_cast<CEventView*>(app.view(1));
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->list()->model();
    EXPECT_EQ(model->rowCount(), 0);

    app.openDocumentFile(FIBROVUE_EXAMPLES_DIR "/short-1310nm.sor");
    app.openDocumentFile(FIBROVUE_EXAMPLES_DIR "/demo-1550nm.sor");
    CQUARLODoc& doc = app.document();
    ASSERT_EQ(doc.openCount, 2);
    const TraceSlot& t = doc.currentTrace();
    ASSERT_GT(t.eventCount, 2);
    EXPECT_EQ(model->rowCount(), t.eventCount);
    EXPECT_EQ(view->list()->selectedRow(), rowNearestActiveMarker(doc));

    app.askLengthUnit = [](int) { return 2; };
    app.router().run(kCmdLengthUnit);
    EXPECT_EQ(model->headerData(kColLocation, Qt::Horizontal).toString(), QString::fromUtf8("位置[mi]"));
    std::vector<EventRow> rows;
    eventRowsOf(t, 2, rows);
    EXPECT_EQ(model->data(model->index(1, kColLocation)).toString(), QString::fromUtf8(rows[1].cells[kColLocation]));

    QApplication::processEvents();
    EXPECT_TRUE(app.mainFrame().grab().save(QString(FIBROVUE_BUILD_DIR) + "/main-window-event-table.png"));

    closeCurrent(doc);
    EXPECT_EQ(model->rowCount(), doc.currentTrace().eventCount);
    closeAll(doc);
    EXPECT_EQ(model->rowCount(), 0);
}
