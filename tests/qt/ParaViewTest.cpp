// The marker panel and the parameter panel as widgets: what they list, when they refill,
// the in-place refresh while a marker moves, and the tabs.

#include "panels/ParaView.h"

#include "document/CQUARLODoc.h"
#include "document/GbkText.h"
#include "document/TextTable.h"
#include "support/ScriptedPrompts.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace fv;
using namespace fv::test;

namespace {

// Empty view used only as the sender of document updates, so that a marker move can come from a
// view that is neither panel; its onUpdate ignores every hint.
struct Sender : DocumentView {
    void onUpdate(DocumentView*, int) override {}
};

class ParaViewTest : public testing::Test {
protected:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc = CQUARLODoc::create(prompts);
    // Both panels watch the same document and exist before any trace is open. The second argument
    // picks the panel kind: 1 gives the marker readings and 2 the tabbed parameters, as the tests
    // below show.
    CParaView markers{*doc, 1};
    CParaView params{*doc, 2};
    Sender graph;

    void SetUp() override {
        // The panels are shown before the trace opens because isVisible stays false for a widget
        // that was never shown, and the tab tests depend on it.
        for (CParaView* v : {&markers, &params}) {
            v->resize(340, 260);
            v->show();
        }
        ASSERT_TRUE(doc->openTraceFile(dir.write("a.sor", basicFile(2000).build())));
        // Nothing is listed until this first full update fills both panels.
        doc->initialUpdateAllViews();
    }
    // Reads what the panel reports through shownRows rather than its table widget. A row past the
    // end gives "<no row>" instead of indexing out of range. Column 0 gives the label and any
    // other column gives the value.
    static std::string cell(const CParaView& v, int row, int column = 1) {
        const auto rows = v.shownRows();
        if (row >= int(rows.size())) return "<no row>";
        return column == 0 ? rows[size_t(row)].label : rows[size_t(row)].value;
    }
};

TEST_F(ParaViewTest, MarkerPanelListsSevenReadingsWithoutTabs) {
    EXPECT_FALSE(markers.tabs()->isVisible());
    ASSERT_EQ(markers.shownRows().size(), 7u);
    EXPECT_EQ(cell(markers, 0, 0), "A-B:");
    // No tab bar takes space here, so the list covers the whole panel, unlike the inset list of
    // the parameter panel.
    EXPECT_EQ(markers.mainList()->geometry(), markers.rect()) << "the list fills the marker panel";
    // The expected distance comes from the same formatting helper on the same trace and markers,
    // so the test does not fix a number.
    const ABTexts ab = abTexts(doc->currentTrace(), doc->markerA, doc->markerB, 0);
    EXPECT_EQ(cell(markers, 0), ab.distance);
}

TEST_F(ParaViewTest, ListsUseTheFormsFontAndTheTabsTheirOwn) {
    for (const CParaView* v : {&markers, &params}) {
        for (const QTableWidget* list : {v->mainList(), v->fileList()}) {
            EXPECT_EQ(list->font().family(), QString::fromUtf8("宋体"));
            EXPECT_EQ(list->font().pointSize(), 10);
        }
    }
    EXPECT_EQ(params.tabs()->font().family(), "Arial");
    EXPECT_EQ(params.tabs()->font().pixelSize(), 14);
}

TEST_F(ParaViewTest, MovingAMarkerRefreshesTheReadingsInPlace) {
    // With B placed on A the span is zero, so the distance and loss are known in advance.
    // activeMarker 1 makes the label of row 4 name marker B.
    doc->activeMarker = 1;
    doc->markerB = doc->markerA;
    doc->updateAllViews(&graph, kHintMarkerMoved);
    EXPECT_EQ(cell(markers, 0), "0.00 m");
    EXPECT_EQ(cell(markers, 1), "0.00 dB") << "two decimals while the marker moves";
    EXPECT_EQ(cell(markers, 4, 0), std::string(textOf(33)) + " B:");
    // A redraw with no sender rebuilds the list, and the loss goes back to three decimals.
    doc->updateAllViews(nullptr, kHintRedraw);
    EXPECT_EQ(cell(markers, 1), "0.000 dB") << "three after a full refill";
}

TEST_F(ParaViewTest, ParameterPanelIgnoresMarkerMovesAndRefillsOnTraceChanges) {
    ASSERT_EQ(params.shownRows().size(), 10u);
    EXPECT_EQ(cell(params, 0, 0), textOf(14));
    // 1500 ns is 1.5 us. The change is only seen after a trace-change hint, because the
    // marker-move hint leaves the parameter rows untouched.
    doc->currentTrace().params.pulseWidthNs = 1500;
    doc->updateAllViews(&graph, kHintMarkerMoved);
    EXPECT_NE(cell(params, 1), "1.5 us");
    doc->updateAllViews(&graph, kHintTracesChanged);
    EXPECT_EQ(cell(params, 1), "1.5 us");
}

TEST_F(ParaViewTest, TabsSwapTheVisibleList) {
    // Tab 2 swaps in the separate file list. Tabs 0 and 1 both use the main list, and tab 1
    // refills it with 4 rows.
    params.tabs()->setCurrentIndex(2);
    EXPECT_TRUE(params.fileList()->isVisible());
    EXPECT_FALSE(params.mainList()->isVisible());
    EXPECT_EQ(cell(params, 5, 0), textOf(77));
    params.tabs()->setCurrentIndex(0);
    EXPECT_FALSE(params.fileList()->isVisible());
    EXPECT_TRUE(params.mainList()->isVisible());
    params.tabs()->setCurrentIndex(1);
    EXPECT_EQ(cell(params, 0, 0), textOf(25));
    EXPECT_EQ(params.shownRows().size(), 4u);
    const QRect list = params.mainList()->geometry();
    // With the 340 by 260 size from SetUp, the list is QRect(4, 4, 332, 230): 4 pixels of margin
    // left, right and top, and 26 pixels at the bottom for the tabs.
    EXPECT_EQ(list, QRect(4, 4, params.width() - 8, params.height() - 4 - 26));
    // QRect::bottom is top + height - 1, here 233, so the tabs may start on the list's last row or
    // below it.
    EXPECT_GE(params.tabs()->geometry().top(), list.bottom()) << "the tabs sit below the list";
}

TEST_F(ParaViewTest, AFortyByteChineseIdIsShownWhole) {
    // Twenty Chinese characters at two GBK bytes each fill the 40-byte field exactly, which tests
    // the case with no room left for a terminator.
    setGbkField(doc->currentTrace().gen.cableId, "光缆编号测试一二三四五六七八九十甲乙丙丁", 40);
    doc->updateAllViews(nullptr, kHintFileInfo);
    params.tabs()->setCurrentIndex(2);
    const QTableWidget* list = params.fileList();
    ASSERT_EQ(cell(params, 0), "光缆编号测试一二三四五六七八九十甲乙丙丁");
    const int textWidth = list->fontMetrics().horizontalAdvance(list->item(0, 1)->text());
    // The value column must be wider than the drawn text, measured with the list's own font, so
    // the identifier is not elided.
    EXPECT_GT(list->columnWidth(1), textWidth) << "not cut short";
    EXPECT_GE(list->columnWidth(1), 200);
    EXPECT_EQ(list->columnWidth(0), 130) << "the labels fit their set width";
}

TEST_F(ParaViewTest, ClosingEveryFileEmptiesBothPanels) {
    // Clearing the in-use mark and the open count empties the document without running the close
    // command. The trace-change hint alone then has to empty both panels.
    doc->currentTrace().inUse = 0;
    doc->openCount = 0;
    doc->updateAllViews(nullptr, kHintTracesChanged);
    EXPECT_TRUE(markers.shownRows().empty());
    EXPECT_TRUE(params.shownRows().empty());
}

TEST_F(ParaViewTest, PicturesOfBothPanels) {
    params.tabs()->setCurrentIndex(0);
    // Lets pending layout and paint events run so that the grabs show the finished panels.
    QApplication::processEvents();
    // The pictures go to the build folder so they can be looked at after the run.
    const QString dirName = QStringLiteral(FIBROVUE_BUILD_DIR);
    ASSERT_TRUE(markers.grab().save(dirName + "/marker-panel.png"));
    ASSERT_TRUE(params.grab().save(dirName + "/parameter-panel.png"));
    // The selected text colour differs from the background, so something was drawn.
    const QImage image = params.grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 100;
    EXPECT_GT(dark, 200) << "the parameter list shows text";
}

}  // namespace
