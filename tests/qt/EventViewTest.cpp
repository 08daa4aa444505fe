// The event table view: its columns and rows in each unit, the kind icons, the row colours,
// the nearest-row selection after updates, the user's pick and its feedback guard, and the
// delete, set-end and modify entries of its menu.

#include "panels/EventView.h"

#include "document/CQUARLODoc.h"
#include "document/EventTable.h"
#include "document/TextTable.h"
#include "panels/EventIcons.h"
#include "panels/ListCtrlEx.h"
#include "support/EventTrace.h"
#include "support/ScriptedPrompts.h"
#include "support/TempDir.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace fv;
using namespace fv::test;

namespace {

// One recorded onUpdate call: which view sent it and with which hint.
struct Told {
    DocumentView* sender;
    int hint;
};
// A second view in the document that only records what it is told, so the checks can see which
// hints the event view sends, and with which sender.
struct OtherView : DocumentView {
    std::vector<Told> told;
    void onUpdate(DocumentView* sender, int hint) override { told.push_back({sender, hint}); }
};

// Each check gets a fresh temporary folder, scripted prompts, a document, an event view of 900 by
// 260 pixels, and the recording view.
class EventViewTest : public testing::Test {
protected:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc;
    std::unique_ptr<CEventView> view;
    OtherView other;

    void SetUp() override {
        dir.enter();
        doc = CQUARLODoc::create(prompts);
        view = std::make_unique<CEventView>(*doc);
        view->resize(900, 260);
        // The recording view is added only after the event view exists.
        doc->addView(&other);
    }
    void TearDown() override {
        // other is declared last and so is destroyed first, while the document still lives;
        // removing it here means the document holds no pointer to it at that point.
        doc->removeView(&other);
        view.reset();
    }
    // The array is taken by reference so N comes from its length. The trace is loaded into the
    // document and onInitialUpdate then fills the table from it.
    template <size_t N>
    TraceSlot& open(const EventSpecRow (&events)[N]) {
        TraceSlot& t = openEventTrace(*doc, events);
        view->onInitialUpdate();
        return t;
    }
    QAbstractItemModel* model() { return view->list()->model(); }
    QString text(int r, int c) { return model()->data(model()->index(r, c)).toString(); }
    QString header(int c) { return model()->headerData(c, Qt::Horizontal).toString(); }
    // The icon is drawn into a 16 by 16 image because icons are compared by their pixels.
    QImage icon(int r) {
        return model()->data(model()->index(r, kColKind), Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    }
    int selected() { return view->list()->selectedRow(); }
    void select(int r) {
        view->list()->selectionModel()->setCurrentIndex(model()->index(r, 0),
                                                        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The view on screen with the keyboard in its list.
    void focusList() {
        view->show();
        view->activateWindow();
        // If the window never becomes active the list cannot take the keyboard; the ASSERT only
        // leaves this helper, and the failure is recorded.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->list()->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), view->list());
    }
    // visualRect is in viewport coordinates, so the click goes to the viewport at the centre of
    // column 2 of the row, as a user's click would.
    void clickRow(int r) {
        const QRect cell = view->list()->visualRect(model()->index(r, 2));
        QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

// Draws an icon by index at the same 16 by 16 size as icon() so the two images can be compared.
QImage iconImage(int index) { return eventIcon(index).pixmap(16, 16).toImage(); }

}  // namespace

TEST_F(EventViewTest, TenColumnsWithTheirWidthsAndUnitHeaders) {
    open(kEveryKind);
    ASSERT_EQ(model()->columnCount(), 10);
    // The table's widths at least, wider where a header would be cut.
    const int widths[] = {40, 60, 70, 70, 70, 70, 70, 70, 70, 70};
    const QFontMetrics fm = view->list()->horizontalHeader()->fontMetrics();
    for (int c = 0; c < 10; ++c) {
        EXPECT_GE(view->list()->columnWidth(c), widths[c]) << c;
        EXPECT_GT(view->list()->columnWidth(c), fm.horizontalAdvance(header(c))) << c;
    }
    EXPECT_EQ(view->list()->columnWidth(kColNumber), 40);  // "序号" fits its 40 pixels
    EXPECT_EQ(header(0), QString::fromUtf8("序号"));
    EXPECT_EQ(header(2), QString::fromUtf8("位置[km]"));
    EXPECT_EQ(header(5), QString::fromUtf8("衰减[dB/km]"));
    EXPECT_EQ(view->list()->objectName(), "1021");
    EXPECT_EQ(view->list()->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(view->list()->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(view->list()->showGrid());
}

TEST_F(EventViewTest, EveryKindOfEventInAllThreeUnits) {
    open(kEveryKind);
    ASSERT_EQ(model()->rowCount(), 7);
    // Kind text and icon are checked separately: rows 5 and 6 both read "非反射", but one has the
    // blank icon and the other the reflective one.
    const int icons[] = {kIconStart, kIconLossStep, kIconGainStep, kIconReflective, kIconEnd, kIconBlank, kIconReflective};
    const char* kinds[] = {"开始", "非反射", "非反射", "反射", "结束", "非反射", "非反射"};
    for (int r = 0; r < 7; ++r) {
        EXPECT_EQ(text(r, kColKind), QString::fromUtf8(kinds[r])) << r;
        EXPECT_EQ(icon(r), iconImage(icons[r])) << r;
        // The number column carries no icon and counts from 1.
        EXPECT_TRUE(model()->data(model()->index(r, kColNumber), Qt::DecorationRole).isNull());
        EXPECT_EQ(text(r, kColNumber), QString::number(r + 1));
        EXPECT_EQ(text(r, kColComment), "");
    }
    struct Case {
        int unit;
        const char *suffix, *attnSuffix, *location1, *toEnd1, *attn1;
    };
    // Row 1 at 1.500 km gives 1.5 / 0.3048 = 4.921 kft and 1.5 / 1.609344 = 0.9321 mi; 3.500 km to
    // the end gives 11.483 kft and 2.1748 mi; 0.200 dB/km gives 0.2 × 0.3048 = 0.061 dB/kft and
    // 0.2 × 1.609344 = 0.322 dB/mi. Miles take four decimals.
    const Case cases[] = {{0, "[km]", "[dB/km]", "1.500", "3.500", "0.200"},
                          {1, "[kft]", "[dB/kft]", "4.921", "11.483", "0.061"},
                          {2, "[mi]", "[dB/mi]", "0.9321", "2.1748", "0.322"}};
    for (const Case& c : cases) {
        doc->lengthUnit = c.unit;
        doc->updateAllViews(nullptr, kHintLengthUnit);
        EXPECT_EQ(header(kColLocation), QString::fromUtf8("位置") + c.suffix);
        EXPECT_EQ(header(kColToPrevious), QString::fromUtf8("到上事件") + c.suffix);
        EXPECT_EQ(header(kColToEnd), QString::fromUtf8("到结束事件距离") + c.suffix);
        EXPECT_EQ(header(kColAttenuation), QString::fromUtf8("衰减") + c.attnSuffix);
        EXPECT_EQ(header(kColLoss), QString::fromUtf8("插入损耗[dB]"));
        EXPECT_EQ(text(1, kColLocation), c.location1) << c.unit;
        EXPECT_EQ(text(1, kColToEnd), c.toEnd1) << c.unit;
        EXPECT_EQ(text(1, kColAttenuation), c.attn1) << c.unit;
        // Cells with no value show a single space, not an empty string, in every unit.
        EXPECT_EQ(text(1, kColReflectance), " ");
        EXPECT_EQ(text(0, kColReflectance), "-45.68");
        EXPECT_EQ(text(4, kColToEnd), " ");
    }
}

TEST_F(EventViewTest, TheSixIconsAreDistinctAndTheFirstIsBlank) {
    const QImage blank = iconImage(kIconBlank);
    // The blank icon must be fully transparent at every pixel.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(qAlpha(blank.pixel(x, y)), 0);
    for (int a = 0; a < kEventIconCount; ++a)
        for (int b = a + 1; b < kEventIconCount; ++b) EXPECT_NE(iconImage(a), iconImage(b)) << a << " " << b;
    // Indices outside the table, low or high, fall back to the blank icon.
    EXPECT_EQ(iconImage(-1), blank);
    EXPECT_EQ(iconImage(42), blank);
}

TEST_F(EventViewTest, NoOpenFileLeavesTheTableEmptyAndOpensNoMenu) {
    open(kEveryKind);
    // The trace data stays loaded and only openCount is zeroed, so it is the count that empties
    // the table on kHintTracesChanged.
    doc->openCount = 0;
    doc->updateAllViews(nullptr, kHintTracesChanged);
    EXPECT_EQ(model()->rowCount(), 0);
    bool popup = false;
    // The zero timer fires on the next event-loop pass, whether that is a menu's own loop or the
    // processEvents below; a popup would then be noticed and closed instead of blocking.
    QTimer::singleShot(0, [&] {
        if (QWidget* w = QApplication::activePopupWidget()) {
            popup = true;
            w->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), view->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(view.get(), &event);
    QApplication::processEvents();
    EXPECT_FALSE(popup);
}

TEST_F(EventViewTest, UpdatesSelectTheRowNearestTheActiveMarkerWithoutTellingTheDocument) {
    // Events sit at 0, 1, 3 and 5 km; 100 marker points make one km, so 200 is 2.0 km, midway
    // between rows 1 and 2, and 400 is midway between rows 2 and 3.
    const EventSpecRow events[] = {{0, 0, 0.0f, 0, 0, 0, 0}, {3, 0, 1.0f, 0, 0.1f, 0.2f, 0.2f},
                                   {3, 0, 3.0f, 0, 0.1f, 0.2f, 0.6f}, {1, 3, 5.0f, 0, 0, 0.2f, 1.0f}};
    TraceSlot& t = open(events);
    OtherView graph;
    struct Case {
        int markerA;
        int row;
    };
    // 200 lies as far from 1.0 km as from 3.0 km: the earlier row wins.
    const Case cases[] = {{0, 0}, {200, 1}, {201, 2}, {400, 2}, {401, 3}, {999, 3}, {199, 1}};
    for (const Case& c : cases) {
        doc->markerA = c.markerA;
        // Another view sends the update, so the table reselects; marker A keeps its value because
        // a reselection made by the program is not passed back to the document.
        doc->updateAllViews(&graph, kHintMarkerMoved);
        EXPECT_EQ(selected(), c.row) << c.markerA;
        EXPECT_EQ(doc->markerA, c.markerA);
    }
    // With marker B active at 10 points (0.1 km) the nearest row is 0, and kHintScrolled reselects
    // too. The trace's selectedEvent stays 0 and no kHintEventPicked goes out.
    doc->activeMarker = 1;
    doc->markerB = 10;
    doc->updateAllViews(&graph, kHintScrolled);
    EXPECT_EQ(selected(), 0);
    EXPECT_EQ(t.selectedEvent, 0);
    for (const Told& told : other.told) EXPECT_NE(told.hint, kHintEventPicked);
}

// Even with the keyboard in the list, a selection made by the program must not move the marker or
// the trace's selectedEvent.
TEST_F(EventViewTest, ProgramSelectionWhileTheListHasTheFocusChangesNothing) {
    TraceSlot& t = open(kEveryKind);
    focusList();
    other.told.clear();
    doc->markerA = 300;  // 3.0 km: the reflective event
    doc->updateAllViews(nullptr, kHintMarkerMoved);
    EXPECT_EQ(selected(), 3);
    EXPECT_EQ(doc->markerA, 300);
    EXPECT_EQ(t.selectedEvent, 0);
    for (const Told& told : other.told) EXPECT_NE(told.hint, kHintEventPicked);
}

TEST_F(EventViewTest, PickingARowMovesTheMarkerAndTellsTheOtherViews) {
    TraceSlot& t = open(kEveryKind);
    focusList();
    ASSERT_EQ(selected(), 3);  // nearest to marker A at 3.33 km
    // The mode is set to 1 beforehand so the switch that a reflective event causes can be seen.
    doc->auxMarkerMode = 1;
    other.told.clear();
    clickRow(3);  // already selected: nothing changes, nothing is told
    EXPECT_TRUE(other.told.empty());
    // Row 2 lies at 2.25 km, so marker A goes to 225; that row is non-reflective and leaves the
    // mode at 1.
    clickRow(2);
    EXPECT_EQ(doc->markerA, 225);
    EXPECT_EQ(doc->auxMarkerMode, 1);
    other.told.clear();
    // Picking the reflective row sets selectedEvent, moves marker A to 300, switches the mode to 2
    // and copies the event's fourth marker into the first marker set; exactly one kHintEventPicked
    // goes out, with the event view as sender.
    clickRow(3);
    EXPECT_EQ(selected(), 3);
    EXPECT_EQ(t.selectedEvent, 3);
    EXPECT_EQ(doc->markerA, 300);
    EXPECT_EQ(doc->auxMarkerMode, 2);  // a reflective event switches the four-point mode
    EXPECT_EQ(doc->markerSets[0][3], t.events[3].markers[3]);
    ASSERT_EQ(other.told.size(), 1u);
    EXPECT_EQ(other.told[0].sender, view.get());
    EXPECT_EQ(other.told[0].hint, kHintEventPicked);

    // While a pointer button is held on the graph nothing is taken from the list.
    doc->pointerDown = 1;
    clickRow(1);
    EXPECT_EQ(doc->markerA, 300);
    EXPECT_EQ(other.told.size(), 1u);
    doc->pointerDown = 0;
    ASSERT_EQ(selected(), 1);  // the list moved, the document did not
    // Up from row 1 reaches the start event at 0 km: marker A goes to 0, the mode stays 2, and a
    // second pick is announced.
    QTest::keyClick(view->list(), Qt::Key_Up);
    EXPECT_EQ(doc->markerA, 0);
    EXPECT_EQ(doc->auxMarkerMode, 2);  // the start event leaves the mode as it is
    EXPECT_EQ(other.told.size(), 2u);
}

TEST_F(EventViewTest, MenuEntriesAreGreyWithoutASelectedRow) {
    open(kEveryKind);
    view->list()->clearSelection();
    auto entries = [&] {
        // The menu is built without a position and dropped at the end of the lambda; separators
        // are listed as "-" so the five entries can be checked in order.
        std::unique_ptr<QMenu> menu(view->buildContextMenu(nullptr));
        std::vector<std::pair<QString, bool>> e;
        for (QAction* a : menu->actions()) e.push_back({a->isSeparator() ? "-" : a->text(), a->isEnabled()});
        return e;
    };
    auto e = entries();
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].first, QString::fromUtf8("修改事件"));
    EXPECT_EQ(e[1].first, QString::fromUtf8("删除事件"));
    EXPECT_EQ(e[2].first, QString::fromUtf8("设为结束"));
    EXPECT_EQ(e[3].first, "-");
    EXPECT_EQ(e[4].first, QString::fromUtf8("返回"));
    for (int i : {0, 1, 2, 4}) EXPECT_FALSE(e[size_t(i)].second) << i;

    select(2);
    e = entries();
    for (int i : {1, 2, 4}) EXPECT_TRUE(e[size_t(i)].second) << i;
    // With a row selected, modify stays grey until a handler is set; once set, the command passes
    // it the selected row, 2.
    EXPECT_FALSE(e[0].second);  // no marker modes to re-measure with

    int asked = -1;
    view->setModifyEventHandler([&](int r) { asked = r; });
    EXPECT_TRUE(entries()[0].second);
    view->runMenuCommand(kCmdModifyEvent);
    EXPECT_EQ(asked, 2);
}

TEST_F(EventViewTest, DeleteRefusesTheStartAndRemovesOtherRows) {
    TraceSlot& t = open(kEveryKind);
    // Row 0 is refused with message 140 and nothing changes: the event count, the rows and the
    // recording view are all untouched.
    select(0);
    other.told.clear();
    view->runMenuCommand(kCmdDeleteEvent);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, textOf(140));
    EXPECT_EQ(t.eventCount, 7);
    EXPECT_EQ(model()->rowCount(), 7);
    EXPECT_TRUE(other.told.empty());

    // Deleting the last row lowers the count to 6, marks the trace modified and sends one
    // kHintRedraw from the event view.
    select(6);  // the last row
    view->runMenuCommand(kCmdDeleteEvent);
    EXPECT_EQ(t.eventCount, 6);
    EXPECT_EQ(model()->rowCount(), 6);
    EXPECT_EQ(t.modified, 1);
    ASSERT_EQ(other.told.size(), 1u);
    EXPECT_EQ(other.told[0].sender, view.get());
    EXPECT_EQ(other.told[0].hint, kHintRedraw);
    EXPECT_GE(selected(), 0);  // a row stays selected

    // Once the end event is gone every "to end" cell is blank. Numbers follow position: the row at
    // 6.000 km that was sixth is now fifth and reads "5".
    select(4);  // the end event
    view->runMenuCommand(kCmdDeleteEvent);
    EXPECT_EQ(model()->rowCount(), 5);
    for (int r = 0; r < 5; ++r) EXPECT_EQ(text(r, kColToEnd), " ") << r;
    EXPECT_EQ(text(4, kColNumber), "5");
    EXPECT_EQ(text(4, kColLocation), "6.000");
}

TEST_F(EventViewTest, SetEndOnARowWithFollowingRows) {
    TraceSlot& t = open(kEveryKind);
    // Row 3 at 3.0 km becomes the end: row 1 at 1.5 km is 1.500 before it, while rows 5 and 6 at
    // 6.0 and 7.0 km show -3.000 and -4.000 past it.
    select(3);
    other.told.clear();
    view->runMenuCommand(kCmdSetEndEvent);
    EXPECT_EQ(findEndEvent(t), 3);
    EXPECT_EQ(text(3, kColKind), QString::fromUtf8("结束"));
    EXPECT_EQ(icon(3), iconImage(kIconEnd));
    EXPECT_EQ(text(3, kColToEnd), " ");
    EXPECT_EQ(text(5, kColToEnd), "-3.000");
    EXPECT_EQ(text(6, kColToEnd), "-4.000");
    EXPECT_EQ(text(1, kColToEnd), "1.500");
    EXPECT_EQ(t.modified, 1);
    ASSERT_EQ(other.told.size(), 1u);
    EXPECT_EQ(other.told[0].hint, kHintEventChanged);
    EXPECT_EQ(other.told[0].sender, view.get());
}

TEST_F(EventViewTest, SelectedRowsAreWhiteOnBlueAlsoWithoutFocus) {
    open(kEveryKind);
    view->show();
    doc->markerA = 300;
    doc->updateAllViews(nullptr, kHintMarkerMoved);
    ASSERT_EQ(selected(), 3);
    ASSERT_FALSE(view->list()->hasFocus());
    QApplication::processEvents();
    // The picture is saved for a look; the pixel counts below use the viewport's own image, in the
    // same coordinates as visualRect.
    const QImage shot = view->grab().toImage();
    EXPECT_TRUE(shot.save(QString(FIBROVUE_BUILD_DIR) + "/event-table.png"));
    const QImage list = view->list()->viewport()->grab().toImage();
    // Returns how many pixels of the row's location cell match the colour, together with the
    // cell's area.
    auto count = [&](int r, QColor colour) {
        const QRect row = view->list()->visualRect(model()->index(r, kColLocation));
        int n = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x) n += QColor(list.pixel(x, y)) == colour;
        return std::pair(n, row.width() * row.height());
    };
    // The selected row must be filled with the selection colour over more than half its cell and
    // still show white text, although the list has no focus; row 2 next to it is mostly white with
    // no blue.
    const auto [blue, area] = count(3, kSelectedRowBackground);
    EXPECT_GT(blue, area / 2);
    EXPECT_GT(count(3, Qt::white).first, 0);  // the text
    EXPECT_EQ(count(2, kSelectedRowBackground).first, 0);
    EXPECT_GT(count(2, Qt::white).first, count(2, Qt::white).second / 2);
}

TEST_F(EventViewTest, RightClickOnTheListOpensMenu187AndRunsTheChosenEntry) {
    TraceSlot& t = open(kEveryKind);
    view->show();
    select(3);
    other.told.clear();
    QString shownMenu;
    QPoint menuTopRight;
    // The timer fires inside the menu's own loop, chooses the entry whose data is the set-end
    // command and confirms it with Return.
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        shownMenu = menu->objectName();
        menuTopRight = menu->geometry().topRight();
        for (QAction* a : menu->actions())
            if (a->data().toInt() == kCmdSetEndEvent) menu->setActiveAction(a);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    // The click lands on row 1 while row 3 is selected; the end moves to 3, so the entry works on
    // the selected row, not on the row under the pointer.
    const QPoint at = view->list()->visualRect(model()->index(1, 2)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->list()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->list()->viewport(), &event);
    EXPECT_EQ(shownMenu, "187");
    // The menu opens to the left of the click: its top-right corner lies within 2 pixels of the
    // click's x position.
    EXPECT_LE(std::abs(menuTopRight.x() - view->list()->viewport()->mapToGlobal(at).x()), 2);
    EXPECT_EQ(findEndEvent(t), 3);
    ASSERT_EQ(other.told.size(), 1u);
    EXPECT_EQ(other.told[0].hint, kHintEventChanged);
}
