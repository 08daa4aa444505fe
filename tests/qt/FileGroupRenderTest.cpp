// The file-group window of the running program with three traces open: the tree, the
// overview placed in its right part, and a zoom made in the overview reaching the graph.
// The frames are saved as PNG files in the build folder for a look.

#include "app/CQUARLOApp.h"
#include "app/ChildFrames.h"
#include "app/MainFrm.h"
#include "display/GraphWindow.h"
#include "display/qt/FullTraceView.h"
#include "display/qt/TraceShowView.h"
#include "document/CQUARLODoc.h"
#include "panels/TraceGroup.h"
#include "sorfile/bellcorefile.h"
#include "support/ProgramTest.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"
#include "synth/TraceSynth.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <vector>

using namespace fv;
using namespace fv::test;

namespace {

std::string synthFile(const TempDir& dir, const char* preset, const std::string& name) {
    auto slot = std::make_unique<TraceSlot>();
    SynthOptions o;
    o.preset = preset;
    EXPECT_TRUE(synthesizeTrace(o, *slot).ok);
    std::vector<uint8_t> bytes(kFileBufferSize);
    const size_t n = encodeTraceFile(std::span<uint8_t>(bytes), *slot);
    EXPECT_GT(n, 0u);
    bytes.resize(n);
    return dir.write(name, bytes);
}

int countColour(const QImage& img, Rgb c) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == qRgb(c.r, c.g, c.b);
    return n;
}

using FileGroupInProgram = ProgramTest;

TEST_F(FileGroupInProgram, ThreeTracesTreeAndOverview) {
    startProgram(1400, 900);
    QApplication::processEvents();
    for (auto [preset, name] : {std::pair{"demo", "demo.sor"}, {"short", "campus.sor"}, {"longhaul", "trunk.sor"}})
        app->openDocumentFile(synthFile(dir, preset, name));
    CQUARLODoc& doc = app->document();
    ASSERT_EQ(doc.openCount, 3);
    QApplication::processEvents();

    auto* group = static_cast<CFileTeam*>(app->view(4));
    ASSERT_EQ(group->tree()->topLevelItemCount(), 3);
    EXPECT_EQ(group->tree()->topLevelItem(2)->text(0), "trunk.sor");
    EXPECT_EQ(CFileTeam::imageOf(group->currentItem()), 13);
    // The overview sits where the layout puts it, whatever the order of start-up.
    const FileGroupLayout l = fileGroupLayout(group->width(), group->height());
    EXPECT_EQ(group->overviewFrame()->geometry(), l.overview);

    CTraceFullView* overview = group->overview();
    ASSERT_NE(overview, nullptr);
    const QImage whole = overview->grab().toImage();
    EXPECT_GT(countColour(whole, doc.currentTrace().colour), overview->width() / 2);

    // Zoomed in the graph, the overview shows the window as a rectangle with handles;
    // dragging the rectangle to the right scrolls the graph.
    QWidget* area = app->traceView()->graphArea();
    ASSERT_TRUE(zoomToRect(doc, area->width() / 10, area->height() / 5, area->width() / 3, area->height() * 3 / 5,
                           area->width(), area->height()));
    doc.updateAllViews(app->traceView(), 0);
    overview->repaint();
    const Rect before = overview->interaction().windowRect;
    const QPoint centre((before.left + before.right) / 2, (before.top + before.bottom) / 2);
    const float startKm = doc.viewStartKm;
    QTest::mousePress(overview, Qt::LeftButton, {}, centre);
    QTest::mouseMove(overview, centre + QPoint(30, 0));
    QTest::mouseRelease(overview, Qt::LeftButton, {}, centre + QPoint(30, 0));
    EXPECT_GT(doc.viewStartKm, startKm);
    QApplication::processEvents();

    const QImage zoomed = overview->grab().toImage();
    ChildFrame* frame = app->mainFrame().frame(CMainFrame::Frame::Group);
    const std::string out = FIBROVUE_BUILD_DIR;
    EXPECT_TRUE(frame->grab().save(QString::fromStdString(out + "/file-group.png")));
    EXPECT_TRUE(zoomed.save(QString::fromStdString(out + "/overview-zoomed.png")));
    EXPECT_TRUE(app->mainFrame().grab().save(QString::fromStdString(out + "/main-window.png")));
    // The rectangle moved by 30 pixels, and its right-middle handle is drawn, filled.
    const Rect r = overview->interaction().windowRect;
    EXPECT_NEAR(r.left, before.left + 30, 1);
    ASSERT_NE(overview->interaction().handles[1], kNoHandle);
    EXPECT_EQ(zoomed.pixel(r.right + 2, (r.top + r.bottom - 5) / 2 + 2) & 0xffffff, 0u);
}

TEST_F(FileGroupInProgram, SwitchingRetitlesTheWindowsAndMenuCommandsReachTheDocument) {
    startProgram();
    const std::string first = synthFile(dir, "short", "one.sor");
    const std::string second = synthFile(dir, "short", "two.sor");
    app->openDocumentFile(first);
    app->openDocumentFile(second);
    auto* group = static_cast<CFileTeam*>(app->view(4));
    QTest::mouseClick(group->nextButton(), Qt::LeftButton);
    EXPECT_EQ(app->document().currentSlot, 0);
    EXPECT_EQ(app->mainFrame().windowTitle(), QString::fromStdString("[" + first + "]"));

    // Close from the menu closes the current file, whichever item is selected.
    group->tree()->setCurrentItem(group->tree()->topLevelItem(1));
    group->runMenuCommand(kCmdGroupClose);
    EXPECT_EQ(app->document().openCount, 1);
    EXPECT_EQ(app->document().currentSlot, 1);
    ASSERT_EQ(group->tree()->topLevelItemCount(), 1);
    EXPECT_EQ(group->tree()->topLevelItem(0)->text(0), "two.sor");
    group->runMenuCommand(kCmdGroupCloseAll);
    EXPECT_EQ(app->document().openCount, 0);
    EXPECT_EQ(group->tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(prompts.messages.empty());
}

}  // namespace
