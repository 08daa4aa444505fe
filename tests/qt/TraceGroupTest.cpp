// The file-group view: the tree and its icons, making another file current by double-click,
// menu and Previous/Next, the current-only switch as the graph draws it, the context menu,
// the layout with the overview.

#include "panels/TraceGroup.h"

#include "display/qt/FullTraceView.h"
#include "display/qt/TraceShowView.h"
#include "document/TextTable.h"
#include "support/HandTraces.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace fv;
using namespace fv::test;

namespace {

// Each test gets its own hand-built document and a CFileTeam over it. Commands the view wants run
// land in `sent`, and hints the document passes to its views land in the second view, `others`.
class TraceGroupTest : public testing::Test {
protected:
    HandDoc hd;
    CQUARLODoc& doc = *hd.doc;
    std::unique_ptr<CFileTeam> view;
    std::unique_ptr<HintRecorder> others;
    std::vector<int> sent;

    void SetUp() override {
        view = std::make_unique<CFileTeam>(doc);
        // The view's command hook is replaced by a recorder, so tests compare the ids it would
        // send, such as 57601, 57602 and 32780 from the context menu.
        view->sendCommand = [this](int id) { sent.push_back(id); };
        view->resize(500, 300);
        // The view is shown and given a round of events, so that item rectangles and child
        // geometry are laid out before clicks are aimed at them.
        view->show();
        QApplication::processEvents();
        // The recorder is attached after the view is built and shown, so its hint list starts
        // empty for each test.
        others = std::make_unique<HintRecorder>(doc);
    }
    void TearDown() override {
        // Released in reverse order of creation: the recorder first, then the view it was set up
        // beside.
        others.reset();
        view.reset();
    }
    // Files in slots 0, 3 and 7, slot 7 current, as the tree shows them after an update.
    void openThree() {
        hd.open(0, "/data/site one/a.sor");
        hd.open(3, "b.sor");
        hd.open(7, "/x/c.sor");
        // Only this call builds the tree from the document's slots; the `hd.open` calls alone do
        // not fill it.
        view->onInitialUpdate();
    }
    // Scans the top-level items in tree order and returns the one carrying slot `s`, or nullptr
    // when that slot has no item, for example after a rebuild drops it.
    QTreeWidgetItem* itemOfSlot(int s) {
        for (int i = 0; i < view->tree()->topLevelItemCount(); ++i)
            if (CFileTeam::slotOf(view->tree()->topLevelItem(i)) == s) return view->tree()->topLevelItem(i);
        return nullptr;
    }
    // A single click comes first so the item is selected when the double-click arrives. The last
    // block of DoubleClickMakesTheSelectedFileCurrentWithoutARebuild shows that, with nothing
    // selected, a double-click does nothing.
    void doubleClick(QTreeWidgetItem* item) {
        const QPoint p = view->tree()->visualItemRect(item).center();
        QTest::mouseClick(view->tree()->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(view->tree()->viewport(), Qt::LeftButton, {}, p);
    }
    // The image index of each top-level item, in tree order. A normal file shows 1 + slot and the
    // current one shows 11 + slot, so slots 0, 3 and 7 with 7 current give {1, 4, 18}.
    std::vector<int> images() {
        std::vector<int> v;
        for (int i = 0; i < view->tree()->topLevelItemCount(); ++i)
            v.push_back(CFileTeam::imageOf(view->tree()->topLevelItem(i)));
        return v;
    }
};

TEST_F(TraceGroupTest, TreeListsOpenSlotsByFileNameWithTheirIcons) {
    openThree();
    QTreeWidget* tree = view->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "a.sor");  // after the last separator
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "b.sor");  // no separator: whole
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "c.sor");
    EXPECT_EQ(images(), (std::vector<int>{1, 4, 18}));   // normal 1 + slot, current 11 + slot
    EXPECT_EQ(view->currentItem(), tree->topLevelItem(2));
    EXPECT_EQ(view->currentIndex(), 7);

    // Another view's change of the open files rebuilds it; other hints do not.
    doc.slots[3].inUse = 0;
    --doc.openCount;
    doc.updateAllViews(nullptr, kHintRedraw);
    EXPECT_EQ(tree->topLevelItemCount(), 3);
    doc.updateAllViews(nullptr, kHintTracesChanged);
    EXPECT_EQ(tree->topLevelItemCount(), 2);

    // Once every slot is free, the rebuild leaves no items and no current item, rather than
    // keeping a stale pointer.
    doc.slots[0].inUse = doc.slots[7].inUse = 0;
    doc.openCount = 0;
    doc.updateAllViews(nullptr, kHintTracesChanged);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(view->currentItem(), nullptr);
}

TEST_F(TraceGroupTest, NextAndPreviousStepOverFreeSlotsWithWrap) {
    openThree();
    // Each case sets `from` as current, clicks a button and expects `to`. Only slots 0, 3 and 7
    // are open, so Next from 7 wraps to 0, Previous from 0 wraps to 7, and the free slots 1, 2 and
    // 4 to 6 are stepped over.
    struct Case {
        int from;
        QPushButton* button;
        int to;
    } cases[] = {
        {7, view->nextButton(), 0}, {0, view->nextButton(), 3}, {3, view->nextButton(), 7},
        {7, view->previousButton(), 3}, {3, view->previousButton(), 0}, {0, view->previousButton(), 7},
    };
    for (const Case& c : cases) {
        // The current slot is changed behind the view's back. The traces-changed update then
        // rebuilds the tree, so the view starts each case from that file.
        doc.currentSlot = c.from;
        view->onUpdate(nullptr, kHintTracesChanged);
        // Cleared so that only the hints caused by the click are compared.
        others->hints.clear();
        QTest::mouseClick(c.button, Qt::LeftButton);
        EXPECT_EQ(doc.currentSlot, c.to) << c.from;
        EXPECT_EQ(others->hints, std::vector<int>{kHintTracesChanged});
        // The view passes itself as the sender of the hint it raises.
        EXPECT_EQ(others->senders.back(), view.get());
        // The tree is rebuilt: the new current file carries the check mark.
        EXPECT_EQ(CFileTeam::imageOf(view->currentItem()), 11 + c.to);
        EXPECT_EQ(view->currentIndex(), c.to);
        // Switching also retitles the document to the new current file's path in square brackets,
        // e.g. "[/x/c.sor]" for slot 7.
        EXPECT_EQ(doc.title, "[" + doc.slots[c.to].path + "]");
    }
}

// Slot 4 is the only open file, so Next and Previous find no other slot; the current slot stays 4
// and no hint goes out.
TEST_F(TraceGroupTest, NextWithOneFileDoesNothing) {
    hd.open(4, "only.sor");
    view->onInitialUpdate();
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    QTest::mouseClick(view->previousButton(), Qt::LeftButton);
    EXPECT_EQ(doc.currentSlot, 4);
    EXPECT_TRUE(others->hints.empty());
}

TEST_F(TraceGroupTest, DoubleClickMakesTheSelectedFileCurrentWithoutARebuild) {
    openThree();
    QTreeWidgetItem* b = itemOfSlot(3);
    QTreeWidgetItem* c = itemOfSlot(7);
    // A non-zero marker mode is set first so the test can see that switching files resets it to 0.
    doc.auxMarkerMode = 2;
    doubleClick(b);
    EXPECT_EQ(doc.currentSlot, 3);
    EXPECT_EQ(doc.auxMarkerMode, 0);  // a running marker mode ends
    EXPECT_EQ(others->hints, std::vector<int>{kHintTracesChanged});
    // Same items, icons swapped.
    EXPECT_EQ(itemOfSlot(3), b);
    // Slot 3 is now current (11 + 3 = 14) and slot 7 normal (1 + 7 = 8). The item pointers are the
    // same as before, so only the icons changed, not the tree.
    EXPECT_EQ(CFileTeam::imageOf(b), 14);
    EXPECT_EQ(CFileTeam::imageOf(c), 8);
    EXPECT_EQ(view->currentItem(), b);
    EXPECT_EQ(view->currentIndex(), 3);

    // The current file again: nothing changes, nobody is told.
    others->hints.clear();
    doubleClick(b);
    EXPECT_EQ(doc.currentSlot, 3);
    EXPECT_TRUE(others->hints.empty());

    // Nothing selected: nothing happens.
    view->tree()->clearSelection();
    // First a double-click on the viewport and then the set-current menu command, both with no
    // item selected. Neither one moves the current slot.
    QTest::mouseDClick(view->tree()->viewport(), Qt::LeftButton, {}, QPoint(150, 250));
    view->runMenuCommand(kCmdGroupSetCurrent);
    EXPECT_EQ(doc.currentSlot, 3);
    EXPECT_TRUE(others->hints.empty());
}

// Markers are point indices, and switching carries them over by distance. In the 1 m trace, 300
// and 999 are 300 m and 999 m; in the 0.5 m trace those distances are points 600 and 1998.
TEST_F(TraceGroupTest, SwitchingKeepsTheMarkersAtTheirDistance) {
    hd.open(0, "fine.sor", 2000, 0.0005f);  // 0.5 m a point
    hd.open(1, "coarse.sor", 1000, 0.001f); // 1 m a point, current
    doc.markerA = 300;                      // 300 m
    doc.markerB = 999;                      // 999 m: inside the fine trace too
    view->onInitialUpdate();
    doubleClick(itemOfSlot(0));
    EXPECT_EQ(doc.currentSlot, 0);
    EXPECT_EQ(doc.markerA, 600);
    EXPECT_EQ(doc.markerB, 1998);
    // Back and beyond the end of a shorter trace: the last point.
    hd.open(2, "short.sor", 500, 0.001f);
    // Slot 0 is made current again and the tree rebuilt, so that slot 2, opened after the last
    // update, has an item to double-click.
    doc.currentSlot = 0;
    doc.markerB = 1998;  // 999 m, past the 500 m trace
    view->onUpdate(nullptr, kHintTracesChanged);
    doubleClick(itemOfSlot(2));
    // Point 1998 at 0.5 m is 999 m, past the end of the 500-point, 1 m trace, so marker B is
    // clamped to that trace's last index, 499.
    EXPECT_EQ(doc.markerB, 499);
}

// A right-click on another item keeps the selection on slot 0 and leaves slot 7 current.
TEST_F(TraceGroupTest, RightClickLeavesTheSelection) {
    openThree();
    view->tree()->setCurrentItem(itemOfSlot(0));
    QTest::mouseClick(view->tree()->viewport(), Qt::RightButton, {},
                      view->tree()->visualItemRect(itemOfSlot(3)).center());
    ASSERT_EQ(view->tree()->selectedItems().size(), 1);
    EXPECT_EQ(view->tree()->selectedItems().front(), itemOfSlot(0));
    EXPECT_EQ(doc.currentSlot, 7);
}

// Each entry pairs a command id stored in the action's data with a text-table index; the {0, 0}
// rows are separators. The menu is checked once with no files open and once with three open.
TEST_F(TraceGroupTest, ContextMenuEntriesStatesAndCommands) {
    struct Entry {
        int id;
        int text;
    } entries[] = {{32821, 51}, {0, 0}, {32825, 52}, {32822, 53}, {32823, 54}, {0, 0}, {32826, 55}};
    auto check = [&](bool open) {
        std::unique_ptr<QMenu> menu(view->buildContextMenu(nullptr));
        const QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 7);
        for (int i = 0; i < 7; ++i) {
            if (entries[i].id == 0) {
                EXPECT_TRUE(actions[i]->isSeparator()) << i;
                continue;
            }
            EXPECT_EQ(actions[i]->data().toInt(), entries[i].id);
            EXPECT_EQ(actions[i]->text(), QString::fromUtf8(textOf(entries[i].text)));
            // Entries 32825 and 32826 stay enabled with no file open; every other entry is enabled
            // only when files are open.
            const bool needsFile = entries[i].id != 32825 && entries[i].id != 32826;
            EXPECT_EQ(actions[i]->isEnabled(), open || !needsFile) << entries[i].id;
        }
    };
    check(false);
    openThree();
    check(true);

    // The menu as the user gets it over the tree, choosing each entry in turn.
    int choose = 0;
    // The popup is replaced by a picker that returns the menu's action whose data equals `choose`,
    // or nullptr when none does, so no real menu has to be shown.
    view->chooseFromMenu = [&](QMenu& m, const QPoint&) -> QAction* {
        for (QAction* a : m.actions())
            if (a->data().toInt() == choose) return a;
        return nullptr;
    };
    auto rightClickOnTree = [&] {
        // A mouse-type context-menu event at (20, 10) in the tree's viewport, carrying the
        // matching global position, goes through the same path as a real right-click.
        QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(20, 10), view->tree()->viewport()->mapToGlobal(QPoint(20, 10)));
        QApplication::sendEvent(view->tree()->viewport(), &e);
    };
    for (int id : {32825, 32822, 32823, 32826}) {
        choose = id;
        rightClickOnTree();
    }
    // Four choices leave three ids in `sent`, in the order the entries were chosen.
    EXPECT_EQ(sent, (std::vector<int>{57601, 57602, 32780}));
    view->tree()->setCurrentItem(itemOfSlot(0));
    // With slot 0 selected, entry 32821 makes it current, and its icon becomes 11 + 0.
    choose = 32821;
    rightClickOnTree();
    EXPECT_EQ(doc.currentSlot, 0);
    EXPECT_EQ(CFileTeam::imageOf(itemOfSlot(0)), 11);
}

TEST_F(TraceGroupTest, OnlyCurrentSwitchLeavesOnlyTheCurrentTraceInTheGraph) {
    openThree();
    // Apart, so that no trace hides another.
    doc.slots[0].verticalOffset = -10;
    doc.slots[3].verticalOffset = -20;
    CTraceShowView graph(doc);
    graph.resize(600, 400);
    graph.show();
    QApplication::processEvents();
    // Counts the pixels of a freshly composed graph frame that exactly match the slot's colour.
    // More than 100 means the trace is drawn; 0 means it is absent.
    auto count = [&](int slot) {
        const QImage frame = graph.composeFrame();
        const Rgb c = kSlotColours[slot];
        int n = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) n += frame.pixel(x, y) == qRgb(c.r, c.g, c.b);
        return n;
    };
    for (int s : {0, 3, 7}) EXPECT_GT(count(s), 100) << s;
    // Ticking the box sets onlyCurrent to 1 and sends one traces-changed hint. After that only
    // slot 7's colour is left in the frame; unticking brings slot 0 back.
    QTest::mouseClick(view->onlyCurrentBox(), Qt::LeftButton);
    EXPECT_EQ(doc.onlyCurrent, 1);
    EXPECT_EQ(others->hints, std::vector<int>{kHintTracesChanged});
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(3), 0);
    EXPECT_GT(count(7), 100);
    QTest::mouseClick(view->onlyCurrentBox(), Qt::LeftButton);
    EXPECT_EQ(doc.onlyCurrent, 0);
    EXPECT_GT(count(0), 100);
}

// The overview does not exist until the first initial update, and a second initial update keeps
// the same object instead of making a new one.
TEST_F(TraceGroupTest, LayoutAndTheOverviewCreatedOnce) {
    EXPECT_EQ(view->overview(), nullptr);
    view->onInitialUpdate();
    CTraceFullView* overview = view->overview();
    ASSERT_NE(overview, nullptr);
    view->onInitialUpdate();
    EXPECT_EQ(view->overview(), overview);
    // For each view size, the expected geometry of the tree, the overview frame, both buttons and
    // the check box. The overview widget itself sits one pixel inside its frame on each side.
    struct Case {
        int w, h;
        QRect tree, overview, previous, next, check;
    } cases[] = {
        // V = 198, V x 9 / 16 = 111; X = 300 + 49 + 4; Y = 115.
        {500, 300, {0, 0, 296, 300}, {300, 2, 198, 111}, {353, 115, 45, 20}, {404, 115, 45, 20}, {353, 137, 102, 24}},
        // V = 134 - 2 = 132, V x 9 / 16 = 74; X = 202 + (134 - 102) / 2 + 4 = 222; Y = 78.
        {337, 211, {0, 0, 198, 211}, {202, 2, 132, 74}, {222, 78, 45, 20}, {273, 78, 45, 20}, {222, 100, 102, 24}},
    };
    for (const Case& c : cases) {
        view->resize(c.w, c.h);
        QApplication::processEvents();
        EXPECT_EQ(view->tree()->geometry(), c.tree) << c.w;
        EXPECT_EQ(view->overviewFrame()->geometry(), c.overview) << c.w;
        EXPECT_EQ(view->previousButton()->geometry(), c.previous) << c.w;
        EXPECT_EQ(view->nextButton()->geometry(), c.next) << c.w;
        EXPECT_EQ(view->onlyCurrentBox()->geometry(), c.check) << c.w;
        // Inside its one-pixel border.
        EXPECT_EQ(overview->size(), c.overview.size() - QSize(2, 2));
    }
    EXPECT_FALSE(view->previousButton()->icon().isNull());
    EXPECT_FALSE(view->nextButton()->icon().isNull());
}

TEST(FileGroupImages, SlotColouredFramesAndCheckMarks) {
    const QList<QIcon> images = fileGroupImages();
    ASSERT_EQ(images.size(), kFileGroupImages);
    for (int s = 0; s < kMaxSlots; ++s) {
        const QRgb colour = qRgb(kSlotColours[s].r, kSlotColours[s].g, kSlotColours[s].b);
        const QImage normal = images[1 + s].pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage current = images[11 + s].pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(normal.pixel(1, 8), colour) << s;      // the frame
        EXPECT_EQ(normal.pixel(8, 8), qRgb(255, 255, 255)) << s;  // the white inside
        EXPECT_EQ(current.pixel(1, 8), colour) << s;
        int check = 0;
        for (int y = 3; y < 13; ++y)
            for (int x = 3; x < 13; ++x) check += current.pixel(x, y) != qRgb(255, 255, 255);
        EXPECT_GT(check, 8) << s;  // a check mark inside
    }
}

}  // namespace
