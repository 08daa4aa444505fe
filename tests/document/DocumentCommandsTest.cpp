// The document's file commands: opening a selection, closing, saving, save-as naming, the
// questions before anything is lost, the enable rules and the start-up path.

#include "document/ClipNotice.h"
#include "document/DocumentCommands.h"

#include "document/CQUARLODoc.h"
#include "document/TextTable.h"
#include "sorfile/bellcorefile.h"
#include "support/ScriptedPrompts.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"
#include "support/WithoutRoot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fv;
using namespace fv::test;

namespace {

// Collects every update hint the document broadcasts, in order. Tests then check that a command
// sent exactly one kHintTracesChanged, or nothing at all.
struct HintLog : DocumentView {
    std::vector<int> hints;
    void onUpdate(DocumentView*, int hint) override { hints.push_back(hint); }
};

// Makes every write past `bytes` fail, as a full disk would, for the life of the object.
class FileSizeLimit {
public:
    // Saves the current limit, then sets SIGXFSZ to ignored before lowering the limit. A write
    // past `bytes` then fails with an error instead of killing the test process. Only the soft
    // limit changes, so the destructor can raise it back to the saved value.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        struct rlimit small = old_;
        small.rlim_cur = bytes;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    // Undoes construction in reverse order: the limit is raised before the signal handler comes
    // back, so no write can meet the small limit while SIGXFSZ is handled again.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    // Each object owns one saved limit and handler. A copy would restore them a second time when
    // it is destroyed.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // The limit that was in force before construction, which the destructor puts back.
    struct rlimit old_ {};
    void (*oldHandler_)(int) = nullptr;
};

// Wraps text in square brackets, which is how the document title shows a path or the empty
// caption: "/t/a.sor" gives "[/t/a.sor]".
std::string bracketed(const std::string& text) { return "[" + text + "]"; }

// Each test gets a fresh temporary folder and a document whose questions go to ScriptedPrompts.
// ScriptedPrompts records every message and answers from a queue, and the one view records the
// hints it receives.
class DocumentCommandsTest : public testing::Test {
protected:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc;
    HintLog views;
    std::vector<std::string> opened;
    // Records every path that openFiles offers, then hands it to the document. Tests can then
    // compare what was offered with what the document accepted, for example twelve offered against
    // ten opened.
    OpenFn open = [this](const std::string& p) {
        opened.push_back(p);
        doc->openTraceFile(p);
    };

    // Enters the folder before creating the document, so relative names such as "ab" are read and
    // written inside the temporary folder.
    void SetUp() override {
        dir.enter();
        doc = CQUARLODoc::create(prompts);
        doc->addView(&views);
    }

    // Writes a trace file with `points` data points and returns its full path.
    std::string writeTrace(const std::string& name, int points = 1000) { return dir.write(name, basicFile(points).build()); }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    void openTrace(const std::string& name, int points = 1000) {
        ASSERT_EQ(doc->openTraceFile(writeTrace(name, points)), 1);
    }

    // The cable id stored in a file on disk, as the reader sees it.
    std::string cableIdOnDisk(const std::string& name) const {
        // Decodes the bytes into a new slot that belongs to no document, so the result shows what
        // is on disk rather than in memory. Any decoder result other than 1 gives "<undecodable>",
        // which then fails the comparison visibly.
        auto slot = std::make_unique<TraceSlot>();
        const std::vector<uint8_t> bytes = dir.read(name);
        if (decodeTraceFile(bytes, *slot) != 1) return "<undecodable>";
        return slot->gen.cableId;
    }
    // snprintf cuts the id to the field size and always ends it with a terminator. Setting
    // `modified` is what makes close and save ask their questions: changing the field alone would
    // not.
    void editCurrent(const char* cableId) {
        TraceSlot& s = doc->currentTrace();
        std::snprintf(s.gen.cableId, sizeof s.gen.cableId, "%s", cableId);
        s.modified = 1;
    }
};

// ---------------------------------------------------------------- opening a selection

struct SelectionCase {
    // Describes the case in test output, and with spaces replaced gives the test's name.
    const char* what;
    // Paths in the order the dialog returned them.
    std::vector<std::string> selected;
    // Paths in the order openFiles must offer them.
    std::vector<std::string> expected;
};

// Lets gtest print a failing case by its description instead of its raw bytes.
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.what; }

class OpenOrder : public testing::TestWithParam<SelectionCase> {};

// The callback only records paths, so no files need to exist here. The test checks the order of
// the offered paths and that a short selection shows no message.
TEST_P(OpenOrder, SortsTheNamesByteWiseAndTakesTheLastFolder) {
    ScriptedPrompts prompts;
    auto doc = CQUARLODoc::create(prompts);
    std::vector<std::string> opened;
    openFiles(*doc, GetParam().selected, [&](const std::string& p) { opened.push_back(p); });
    EXPECT_EQ(opened, GetParam().expected);
    EXPECT_TRUE(prompts.messages.empty());
}

// The cases compare bytes: 'A' (65) < 'Z' (90) < '_' (95) < 'a' (97), and "a10" comes before "a2"
// because '1' < '2'. The byte 0xC3 sorts after 'z' (0x7A). Every name is joined to the folder of
// the last path, so "/x/b.sor" is offered as "/y/z/b.sor".
INSTANTIATE_TEST_SUITE_P(
    DocumentCommands, OpenOrder,
    testing::Values(
        SelectionCase{"upper case first", {"/d/b.sor", "/d/A.sor", "/d/a.sor"}, {"/d/A.sor", "/d/a.sor", "/d/b.sor"}},
        SelectionCase{"digits and punctuation by byte",
                      {"/d/a2.sor", "/d/a10.sor", "/d/_.sor", "/d/Z.sor"},
                      {"/d/Z.sor", "/d/_.sor", "/d/a10.sor", "/d/a2.sor"}},
        SelectionCase{"bytes above 127 after ASCII", {"/d/\xC3\xA9.sor", "/d/z.sor"}, {"/d/z.sor", "/d/\xC3\xA9.sor"}},
        SelectionCase{"folder of the last path", {"/x/b.sor", "/y/z/a.sor"}, {"/y/z/a.sor", "/y/z/b.sor"}},
        SelectionCase{"root folder", {"/a.sor"}, {"/a.sor"}},
        SelectionCase{"no folder", {"b.sor", "a.sor"}, {"a.sor", "b.sor"}},
        SelectionCase{"nothing chosen", {}, {}}),
    [](const testing::TestParamInfo<SelectionCase>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so spaces become
        // underscores.
        std::string n = info.param.what;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

// Slots fill in sorted order, not in selection order, so A.sor lands in slot 0. The last file
// opened, in slot 2, is current.
TEST_F(DocumentCommandsTest, OpensTheSelectionIntoSlotsInSortedOrder) {
    const std::vector<std::string> selected = {writeTrace("b.sor"), writeTrace("A.sor"), writeTrace("a.sor")};
    openFiles(*doc, selected, open);
    ASSERT_EQ(doc->openCount, 3);
    EXPECT_EQ(doc->slots[0].path, path("A.sor"));
    EXPECT_EQ(doc->slots[1].path, path("a.sor"));
    EXPECT_EQ(doc->slots[2].path, path("b.sor"));
    EXPECT_EQ(doc->currentSlot, 2);
    EXPECT_TRUE(prompts.messages.empty());
}

// The files are created t11 down to t00 and sorted to t00 through t11. The first ten fill every
// slot, and t10 and t11 are each refused with their own text-148 message. name[16] has room for
// "t11.sor" and its terminator.
TEST_F(DocumentCommandsTest, TwelveFilesOpenTheFirstTenAndRefuseTwo) {
    std::vector<std::string> selected;
    for (int i = 11; i >= 0; --i) {
        char name[16];
        std::snprintf(name, sizeof name, "t%02d.sor", i);
        selected.push_back(writeTrace(name, 200));
    }
    openFiles(*doc, selected, open);
    EXPECT_EQ(doc->openCount, 10);
    for (int i = 0; i < 10; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "t%02d.sor", i);
        EXPECT_EQ(doc->slots[i].path, path(name));
    }
    ASSERT_EQ(prompts.messages.size(), 2u);
    for (const ShownMessage& m : prompts.messages) EXPECT_EQ(m.text, textOf(148));
    EXPECT_EQ(opened.size(), 12u);  // each one is offered; the document refuses the last two
}

// Builds 1003 names, n0 to n1002, none of which exist. std::sort compares bytes, as openFiles
// does, so `expected` holds the first 1000 names that openFiles must offer. The names past 1000
// produce a single message, text 152 with caption 137, and are not offered.
TEST_F(DocumentCommandsTest, BeyondAThousandNamesNothingMoreIsOpened) {
    std::vector<std::string> selected;
    for (int i = 1002; i >= 0; --i) selected.push_back("/d/n" + std::to_string(i) + ".sor");
    std::vector<std::string> expected = selected;
    std::sort(expected.begin(), expected.end());
    expected.resize(1000);

    std::vector<std::string> got;
    openFiles(*doc, selected, [&](const std::string& p) { got.push_back(p); });
    EXPECT_EQ(got, expected);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, textOf(152));
    EXPECT_EQ(prompts.messages[0].caption, textOf(137));
}

// The length limit counts characters, not bytes. 315 'a' plus ".sor" makes 319 characters and
// opens. 316 'b' makes 320 and is skipped. 315 two-byte 'é' plus ".sor" is 634 bytes but only 319
// characters, so it opens.
TEST_F(DocumentCommandsTest, OverLongNamesAreSkippedWithOneMessage) {
    struct Case {
        std::string name;
        bool opens;
    };
    std::string e319;
    for (int i = 0; i < 315; ++i) e319 += "\xC3\xA9";  // two bytes, one character
    const Case cases[] = {
        {std::string(315, 'a') + ".sor", true},   // 319 characters
        {std::string(316, 'b') + ".sor", false},  // 320
        {e319 + ".sor", true},                    // 319 characters in 634 bytes
        {std::string(400, 'c') + ".sor", false},
    };
    std::vector<std::string> selected;
    for (const Case& c : cases) selected.push_back("/d/" + c.name);
    std::vector<std::string> got;
    openFiles(*doc, selected, [&](const std::string& p) { got.push_back(p); });

    // All skipped names share one message, which starts with text 153 and lists each of them.
    ASSERT_EQ(prompts.messages.size(), 1u);
    const std::string& text = prompts.messages[0].text;
    // rfind with start position 0 can only match at the front, so this tests whether the message
    // starts with text 153.
    EXPECT_EQ(text.rfind(textOf(153), 0), 0u) << text;
    for (const Case& c : cases) {
        const bool wasOpened = std::find(got.begin(), got.end(), "/d/" + c.name) != got.end();
        // The names are too long to print usefully, so the case is identified by its length
        // instead.
        EXPECT_EQ(wasOpened, c.opens) << c.name.size();
        EXPECT_EQ(text.find(c.name) != std::string::npos, !c.opens) << c.name.size();
    }
}

// The first call takes the one queued selection and offers it sorted, y before z. The second call
// finds no queued selection, which acts as a cancel. The dialog filters only "*.sor" files.
TEST_F(DocumentCommandsTest, TheOpenCommandAsksForTraceFiles) {
    prompts.openFiles.push_back({writeTrace("z.sor"), writeTrace("y.sor")});
    openFilesCommand(*doc, open);
    EXPECT_EQ(opened, (std::vector<std::string>{path("y.sor"), path("z.sor")}));
    openFilesCommand(*doc, open);  // cancelled: nothing more
    EXPECT_EQ(opened.size(), 2u);
    ASSERT_EQ(traceFileFilters().size(), 1u);
    EXPECT_EQ(traceFileFilters()[0].pattern, "*.sor");
}

// ---------------------------------------------------------------- closing

TEST_F(DocumentCommandsTest, ClosingTheCurrentTraceMakesTheLowestOneInUseCurrent) {
    // Opens six traces; slot 5 has 3000 points and the others 1000. Closing slots 0, 1, 3 and 4
    // leaves slots 2 and 5 open.
    for (int i = 0; i < 6; ++i) openTrace("s" + std::to_string(i) + ".sor", i == 5 ? 3000 : 1000);
    for (int s : {0, 1, 3, 4}) {
        doc->currentSlot = s;
        ASSERT_TRUE(closeCurrent(*doc));
    }
    ASSERT_EQ(doc->openCount, 2);
    // Makes slot 5 current and sets marker A at 2500, which lies past the end of slot 2's 1000
    // points. It also sets non-zero aux mode and marker-set source to show that closing clears
    // them.
    doc->currentSlot = 5;
    doc->markerA = 2500;  // beyond the end of slot 2's trace
    doc->markerB = 10;
    doc->auxMarkerMode = 1;
    doc->markerSetSource = 6;
    views.hints.clear();

    ASSERT_TRUE(closeCurrent(*doc));
    EXPECT_EQ(doc->currentSlot, 2);
    EXPECT_EQ(doc->openCount, 1);
    EXPECT_EQ(doc->slots[5].inUse, 0);
    EXPECT_EQ(doc->title, bracketed(path("s2.sor")));
    EXPECT_EQ(views.hints, std::vector<int>{kHintTracesChanged});
    // The markers keep their place on the trace that is current now.
    EXPECT_EQ(doc->markerA, 999);
    EXPECT_EQ(doc->markerB, 10);
    EXPECT_EQ(doc->auxMarkerMode, 0);
    EXPECT_EQ(doc->markerSetSource, 0);
}

// Closing the only trace restores the captions of a fresh document: the graph caption is text 6
// and the title is text 141 in brackets. Closing again with nothing open still returns true but
// sends no hint.
TEST_F(DocumentCommandsTest, ClosingTheLastTraceRestoresTheEmptyCaptions) {
    openTrace("only.sor");
    doc->graphCaption = "1 km/div";
    ASSERT_TRUE(closeCurrent(*doc));
    EXPECT_EQ(doc->openCount, 0);
    EXPECT_EQ(doc->currentSlot, 0);
    EXPECT_EQ(doc->graphCaption, textOf(6));
    EXPECT_EQ(doc->title, bracketed(textOf(141)));
    EXPECT_EQ(views.hints, std::vector<int>{kHintTracesChanged});

    views.hints.clear();
    EXPECT_TRUE(closeCurrent(*doc));  // nothing open: nothing happens
    EXPECT_TRUE(views.hints.empty());
}

// Unlike closing the last trace with closeCurrent, closeAll leaves currentSlot where it was. All
// three slots are freed with a single hint and no question, since nothing was modified.
TEST_F(DocumentCommandsTest, CloseAllFreesEverySlotAndKeepsTheCurrentIndex) {
    for (const char* n : {"a.sor", "b.sor", "c.sor"}) openTrace(n);
    doc->currentSlot = 1;
    ASSERT_TRUE(closeAll(*doc));
    EXPECT_EQ(doc->openCount, 0);
    for (const TraceSlot& s : doc->slots) EXPECT_EQ(s.inUse, 0);
    EXPECT_EQ(doc->currentSlot, 1);
    EXPECT_EQ(doc->title, bracketed(textOf(141)));
    EXPECT_EQ(views.hints, std::vector<int>{kHintTracesChanged});
    EXPECT_TRUE(prompts.messages.empty());
}

// The answer queued for the question, whether the close then succeeds, and whether the file is
// rewritten.
struct CloseAnswerCase {
    PromptAnswer answer;
    bool closed;
    bool saved;
};

// Prints the enumerator's numeric value, since PromptAnswer has no stream operator here.
void PrintTo(const CloseAnswerCase& c, std::ostream* os) { *os << "answer " << int(c.answer); }

class CloseModified : public DocumentCommandsTest, public testing::WithParamInterface<CloseAnswerCase> {};

// A modified trace raises question 149, captioned with its path and offering Yes/No/Cancel. Yes
// saves then closes, and the saved file decodes to "EDITED" with the mark cleared. No closes
// without writing, and Cancel keeps the trace open with no hint. In both of these the file bytes
// are unchanged.
TEST_P(CloseModified, AsksBeforeDiscardingEdits) {
    openTrace("edit.sor");
    const std::vector<uint8_t> before = dir.read("edit.sor");
    editCurrent("EDITED");
    prompts.answers.push_back(GetParam().answer);

    EXPECT_EQ(closeCurrent(*doc), GetParam().closed);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, textOf(149));
    EXPECT_EQ(prompts.messages[0].caption, path("edit.sor"));
    EXPECT_EQ(prompts.messages[0].buttons, PromptButtons::YesNoCancel);
    EXPECT_EQ(doc->openCount, GetParam().closed ? 0 : 1);
    EXPECT_EQ(views.hints.size(), GetParam().closed ? 1u : 0u);
    if (GetParam().saved) {
        EXPECT_EQ(cableIdOnDisk("edit.sor"), "EDITED");
        EXPECT_EQ(doc->slots[0].modified, 0);
    } else {
        EXPECT_EQ(dir.read("edit.sor"), before);
    }
}

INSTANTIATE_TEST_SUITE_P(DocumentCommands, CloseModified,
                         testing::Values(CloseAnswerCase{PromptAnswer::Yes, true, true},
                                         CloseAnswerCase{PromptAnswer::No, true, false},
                                         CloseAnswerCase{PromptAnswer::Cancel, false, false}),
                         [](const testing::TestParamInfo<CloseAnswerCase>& info) {
                             // Names follow the order of the Values list: index 0 is Yes, 1 is No,
                             // 2 is Cancel. Reordering the list without changing this would
                             // mislabel the cases.
                             return std::string(info.index == 0 ? "Yes" : info.index == 1 ? "No" : "Cancel");
                         });

TEST_F(DocumentCommandsTest, UnchangedTracesCloseWithoutAQuestion) {
    openTrace("plain.sor");
    ASSERT_TRUE(closeCurrent(*doc));
    EXPECT_TRUE(prompts.messages.empty());
}

// Slots 0 and 2 are modified, and the questions come in slot order. Yes on a.sor saves it; Cancel
// on c.sor then stops the whole closeAll, which closes nothing and sends no hint. The save already
// made stays on disk.
TEST_F(DocumentCommandsTest, CloseAllAsksForEachModifiedTraceAndCancelStopsIt) {
    for (const char* n : {"a.sor", "b.sor", "c.sor"}) openTrace(n);
    doc->slots[0].modified = 1;
    doc->slots[2].modified = 1;
    std::snprintf(doc->slots[0].gen.cableId, sizeof doc->slots[0].gen.cableId, "A-EDIT");
    const std::vector<uint8_t> cBefore = dir.read("c.sor");

    prompts.answers = {PromptAnswer::Yes, PromptAnswer::Cancel};
    EXPECT_FALSE(closeAll(*doc));
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].caption, path("a.sor"));
    EXPECT_EQ(prompts.messages[1].caption, path("c.sor"));
    EXPECT_EQ(doc->openCount, 3);
    EXPECT_TRUE(views.hints.empty());
    EXPECT_EQ(cableIdOnDisk("a.sor"), "A-EDIT");  // what was saved stays saved

    // On the second try slot 0 is no longer modified, so only c.sor is asked about. "No" discards
    // its edit, closes all three and leaves c.sor unchanged on disk.
    prompts.messages.clear();
    prompts.answers = {PromptAnswer::No};
    EXPECT_TRUE(closeAll(*doc));
    ASSERT_EQ(prompts.messages.size(), 1u);  // slot 0 was saved, so only c.sor is asked about
    EXPECT_EQ(prompts.messages[0].caption, path("c.sor"));
    EXPECT_EQ(doc->openCount, 0);
    EXPECT_EQ(dir.read("c.sor"), cBefore);
}

// confirmDiscardAll asks the same question 149 for each modified trace but never closes anything.
// It returns false on Cancel and true on No. With nothing modified it returns true without asking.
TEST_F(DocumentCommandsTest, QuittingAsksTheSameQuestionsAndClosesNothing) {
    for (const char* n : {"a.sor", "b.sor"}) openTrace(n);
    doc->slots[1].modified = 1;
    struct Case {
        PromptAnswer answer;
        bool quits;
    } cases[] = {{PromptAnswer::Cancel, false}, {PromptAnswer::No, true}};
    for (const Case& c : cases) {
        prompts.messages.clear();
        prompts.answers = {c.answer};
        EXPECT_EQ(confirmDiscardAll(*doc), c.quits);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].text, textOf(149));
        EXPECT_EQ(prompts.messages[0].caption, path("b.sor"));
        EXPECT_EQ(doc->openCount, 2);
    }
    doc->slots[1].modified = 0;
    prompts.messages.clear();
    EXPECT_TRUE(confirmDiscardAll(*doc));
    EXPECT_TRUE(prompts.messages.empty());
}

// With 50000 points the file is larger than the 4096-byte limit, so the save chosen by "Yes"
// fails. The limit lives in its own block so it is lifted before the file is read back. The
// failure message (caption 150, naming the path) follows the question. The close returns false,
// the trace stays open and modified, the old bytes stay, and no temporary file remains.
TEST_F(DocumentCommandsTest, AFailedSaveWhileClosingIsReportedAndKeepsTheTraceOpen) {
    openTrace("big.sor", 50000);
    const std::vector<uint8_t> before = dir.read("big.sor");
    editCurrent("EDITED");
    prompts.answers = {PromptAnswer::Yes};
    bool closed = true;
    {
        FileSizeLimit limit(4096);
        closed = closeCurrent(*doc);
    }
    EXPECT_FALSE(closed);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1].caption, textOf(150));
    EXPECT_NE(prompts.messages[1].text.find(path("big.sor")), std::string::npos) << prompts.messages[1].text;
    EXPECT_EQ(doc->openCount, 1);
    EXPECT_EQ(doc->currentTrace().modified, 1);
    EXPECT_EQ(dir.read("big.sor"), before);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.sor"});
}

// ---------------------------------------------------------------- saving

TEST_F(DocumentCommandsTest, SaveStoresTheMarkersAndClearsTheModifiedMark) {
    // Markers are written into the file: a second, fresh document reading it gets markerA 123,
    // markerB 456 and the edited cable id. Saving under the same path sends no hint.
    openTrace("m.sor");
    editCurrent("SAVED");
    doc->markerA = 123;
    doc->markerB = 456;
    ASSERT_TRUE(save(*doc));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(doc->currentTrace().modified, 0);
    EXPECT_TRUE(views.hints.empty());  // saving in place changes nothing on screen

    auto reread = CQUARLODoc::create(prompts);
    ASSERT_EQ(reread->openTraceFile(path("m.sor")), 1);
    EXPECT_EQ(reread->markerA, 123);
    EXPECT_EQ(reread->markerB, 456);
    EXPECT_STREQ(reread->currentTrace().gen.cableId, "SAVED");
}

// With no trace open, save and saveAs return false without any message and without creating a
// file.
TEST_F(DocumentCommandsTest, SaveWithNothingOpenDoesNothing) {
    EXPECT_FALSE(save(*doc));
    EXPECT_FALSE(saveAs(*doc, path("x")));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(dir.entries().empty());
}

// Same failure as when closing, but there is no question, so the only message is the report:
// caption 150, naming the path.
TEST_F(DocumentCommandsTest, AFailedSaveIsReportedAndTheOldFileStays) {
    openTrace("big.sor", 50000);
    const std::vector<uint8_t> before = dir.read("big.sor");
    editCurrent("LOST");
    bool saved = true;
    {
        FileSizeLimit limit(4096);
        saved = save(*doc);
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, textOf(150));
    EXPECT_NE(prompts.messages[0].text.find(path("big.sor")), std::string::npos);
    EXPECT_EQ(doc->currentTrace().modified, 1);
    EXPECT_EQ(dir.read("big.sor"), before);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.sor"});
}

// The file is set to 0444 and its folder to 0555, so neither a temporary file nor a rewrite in
// place can be made. The steps run as a user without root, which cannot override the modes. saveAs
// into that folder must fail as well, naming the extended "other.sor" path, and create nothing.
TEST_F(DocumentCommandsTest, SavingIntoAReadOnlyFolderIsReportedAndKeepsTheOldFile) {
    ::mkdir(path("ro").c_str(), 0755);
    const std::string kept = dir.write("ro/keep.sor", basicFile(300).build());
    ASSERT_EQ(doc->openTraceFile(kept), 1);
    editCurrent("EDITED");
    const std::vector<uint8_t> before = dir.read("ro/keep.sor");
    ::chmod(kept.c_str(), 0444);
    ::chmod(path("ro").c_str(), 0555);
    ::chmod(dir.path().c_str(), 0755);  // the other user must reach the folder

    // Each failed step returns its own number.
    const int failed = withoutRoot([&] {
        if (save(*doc)) return 1;
        if (prompts.messages.size() != 1 || prompts.messages[0].caption != textOf(150)) return 2;
        if (prompts.messages[0].text.find(kept) == std::string::npos) return 3;
        if (dir.read("ro/keep.sor") != before) return 4;
        if (saveAs(*doc, path("ro/other"))) return 5;
        if (prompts.messages.size() != 2 || prompts.messages[1].text.find(path("ro/other.sor")) == std::string::npos)
            return 6;
        if (dir.entries().size() != 1 || std::filesystem::exists(path("ro/other.sor"))) return 7;
        if (doc->currentTrace().path != kept || doc->currentTrace().modified != 1) return 8;
        return 0;
    });
    ::chmod(path("ro").c_str(), 0755);
    // withoutRoot gives a negative result when it cannot run the steps without root; the test is
    // skipped rather than failed.
    if (failed < 0) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(failed, 0);
}

// The folder is writable, so replacing the file through a temporary one would be possible, yet a
// 0444 file is still refused. The exact message is the path, ": " and kTextFileReadOnly. The 07777
// mask also covers setuid, setgid and sticky bits, so the mode is shown to be exactly 0444.
TEST_F(DocumentCommandsTest, AReadOnlyFileInAWritableFolderIsNotReplaced) {
    openTrace("ro.sor");
    editCurrent("EDITED");
    const std::vector<uint8_t> before = dir.read("ro.sor");
    ASSERT_EQ(::chmod(path("ro.sor").c_str(), 0444), 0);
    EXPECT_FALSE(save(*doc));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, textOf(150));
    EXPECT_EQ(prompts.messages[0].text, path("ro.sor") + ": " + textOf(kTextFileReadOnly));
    EXPECT_EQ(dir.read("ro.sor"), before);
    EXPECT_EQ(doc->currentTrace().modified, 1);
    struct stat st {};
    ASSERT_EQ(::stat(path("ro.sor").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// The folder takes no new file, so the save rewrites the file in place: on a full disk the
// old file stays whole and readable, with room it is rewritten.
TEST_F(DocumentCommandsTest, SavingInPlaceOnAFullDiskKeepsTheOldFile) {
    ::mkdir(path("ro").c_str(), 0755);
    // With 50000 points the file is larger than the 8192-byte limit set below.
    const std::string kept = dir.write("ro/keep.sor", basicFile(50000).build());
    ASSERT_EQ(doc->openTraceFile(kept), 1);
    editCurrent("EDITED");
    const std::vector<uint8_t> before = dir.read("ro/keep.sor");
    ASSERT_EQ(::chown(kept.c_str(), ::geteuid() == 0 ? 65534 : ::geteuid(), ::geteuid() == 0 ? 65534 : ::getegid()), 0);
    ::chmod(path("ro").c_str(), 0555);
    ::chmod(dir.path().c_str(), 0755);  // the other user must reach the folder

    // The first save, under the limit, fails with a message naming the file and containing
    // kTextInPlaceUnsafe. The bytes stay as they were, and a fresh read finds nothing clipped.
    // Without the limit the same save then succeeds in place, and the test folder still holds only
    // its one entry.
    const int failed = withoutRoot([&] {
        {
            FileSizeLimit limit(8192);
            if (save(*doc)) return 1;
        }
        if (prompts.messages.size() != 1 || prompts.messages[0].text.find(kept) == std::string::npos) return 2;
        if (prompts.messages[0].text.find(textOf(kTextInPlaceUnsafe)) == std::string::npos) return 3;
        if (dir.read("ro/keep.sor") != before) return 4;
        auto reread = CQUARLODoc::create(prompts);
        if (reread->openTraceFile(kept) != 1 || reread->currentTrace().clipped != kClipNone) return 5;
        if (!save(*doc)) return 6;  // with room, in place
        if (cableIdOnDisk("ro/keep.sor") != "EDITED" || dir.entries().size() != 1) return 7;
        return 0;
    });
    ::chmod(path("ro").c_str(), 0755);
    if (failed < 0) GTEST_SKIP() << "cannot give up root here";
    EXPECT_EQ(failed, 0);
}

TEST_F(DocumentCommandsTest, SavingAClippedTraceAsksFirst) {
    SorFile f = basicFile(500);
    // A general-parameters block whose 300-character cable id is longer than the field, so reading
    // the file clips the id.
    f.blocks[0] = genBlock(std::string(300, 'L'));  // longer than the records hold
    dir.write("clip.sor", f.build());
    ASSERT_EQ(doc->openTraceFile(path("clip.sor")), 1);
    // Reading set a clip flag and showed the notice containing kTextLongStrings. The notice is
    // cleared so the save's own question is the only message counted.
    ASSERT_NE(doc->currentTrace().clipped, 0u);
    ASSERT_EQ(prompts.messages.size(), 1u);  // the notice on opening
    EXPECT_NE(prompts.messages[0].text.find(textOf(kTextLongStrings)), std::string::npos);
    prompts.messages.clear();
    const std::vector<uint8_t> before = dir.read("clip.sor");

    // Question 151, captioned with the path and offering Ok/Cancel, comes before writing a clipped
    // trace. Cancel leaves the file byte for byte.
    prompts.answers = {PromptAnswer::Cancel};
    EXPECT_FALSE(save(*doc));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, textOf(151));
    EXPECT_EQ(prompts.messages[0].caption, path("clip.sor"));
    EXPECT_EQ(prompts.messages[0].buttons, PromptButtons::OkCancel);
    EXPECT_EQ(dir.read("clip.sor"), before);

    // Ok writes the clipped id, which is one character less than kTextFieldSize: 'L' repeated
    // kTextFieldSize - 1 times.
    prompts.answers = {PromptAnswer::Ok};
    EXPECT_TRUE(save(*doc));
    EXPECT_NE(dir.read("clip.sor"), before);
    EXPECT_EQ(cableIdOnDisk("clip.sor"), std::string(kTextFieldSize - 1, 'L'));
    // What is on disk now is all the trace holds: the next save has nothing to lose.
    prompts.messages.clear();
    EXPECT_TRUE(save(*doc));
    EXPECT_TRUE(prompts.messages.empty());
}

// Only an exact ".sor" or ".SOR" suffix after at least one character keeps the name as chosen.
// ".Sor" and ".sr" get ".sor" added. A bare ".sor" or ".SOR" gets ".sor" added too, and "/d/sor"
// lacks the dot, so it is extended.
TEST(DocumentCommands, SaveAsNamesGetTheTraceExtension) {
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"/d/abc", "/d/abc.sor"},         {"/d/abc.SOR", "/d/abc.SOR"}, {"/d/abc.Sor", "/d/abc.Sor.sor"},
        {"/d/abc.sor", "/d/abc.sor"},     {"/d/abc.sr", "/d/abc.sr.sor"}, {"a.sor", "a.sor"},
        {".sor", ".sor.sor"},             {"ab", "ab.sor"},             {".SOR", ".SOR.sor"},
        {"/d/sor", "/d/sor.sor"},
    };
    for (const Case& c : cases) EXPECT_EQ(saveAsName(c.chosen), c.written) << c.chosen;
}

// Unlike a save in place, saveAs rebinds the trace. The file exists under the extended name, the
// path and title show it, the modified mark is cleared and one hint goes out. A fresh document can
// open the result. "ab" is relative, so it is written as "ab.sor" in the current folder, which is
// the test folder.
TEST_F(DocumentCommandsTest, SaveAsWritesTheExtendedNameAndBindsTheTraceToIt) {
    struct Case {
        std::string chosen;
        std::string written;
    } cases[] = {
        {path("abc"), path("abc.sor")},
        {path("abc.SOR"), path("abc.SOR")},
        {path("abc.Sor"), path("abc.Sor.sor")},
        {"ab", "ab.sor"},  // relative to the current folder
    };
    openTrace("orig.sor");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        views.hints.clear();
        doc->currentTrace().modified = 1;
        ASSERT_TRUE(saveAs(*doc, c.chosen));
        EXPECT_TRUE(std::filesystem::is_regular_file(c.written));
        EXPECT_EQ(doc->currentTrace().path, c.written);
        EXPECT_EQ(doc->currentTrace().modified, 0);
        EXPECT_EQ(doc->title, bracketed(c.written));
        EXPECT_EQ(views.hints, std::vector<int>{kHintTracesChanged});
        auto reread = CQUARLODoc::create(prompts);
        EXPECT_EQ(reread->openTraceFile(c.written), 1);
    }
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"ab.sor", "abc.SOR", "abc.Sor.sor", "abc.sor", "orig.sor"}));

    // Later saves go to the new name.
    editCurrent("LATER");
    ASSERT_TRUE(save(*doc));
    EXPECT_EQ(cableIdOnDisk("ab.sor"), "LATER");
    EXPECT_EQ(cableIdOnDisk("orig.sor"), "C1");
}

// An existing file under the extended name raises question 142, captioned with that name and
// offering Ok/Cancel. Cancel leaves the old file, the trace's path and the views untouched. Ok
// replaces the file and moves the trace to it.
TEST_F(DocumentCommandsTest, SaveAsAsksBeforeReplacingTheExtendedName) {
    openTrace("orig.sor");
    dir.writeText("old.sor", "keep me");
    dir.writeText("new", "a file without the extension");

    prompts.answers = {PromptAnswer::Cancel};
    EXPECT_FALSE(saveAs(*doc, path("old")));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, textOf(142));
    EXPECT_EQ(prompts.messages[0].caption, path("old.sor"));
    EXPECT_EQ(prompts.messages[0].buttons, PromptButtons::OkCancel);
    EXPECT_EQ(dir.readText("old.sor"), "keep me");
    EXPECT_EQ(doc->currentTrace().path, path("orig.sor"));
    EXPECT_TRUE(views.hints.empty());

    prompts.messages.clear();
    prompts.answers = {PromptAnswer::Ok};
    EXPECT_TRUE(saveAs(*doc, path("old")));
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(cableIdOnDisk("old.sor"), "C1");
    EXPECT_EQ(doc->currentTrace().path, path("old.sor"));

    // Only the name with its extension counts: "new" exists, "new.sor" does not.
    prompts.messages.clear();
    EXPECT_TRUE(saveAs(*doc, path("new")));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(dir.readText("new"), "a file without the extension");
}

// The write fails under the limit, and the message names the extended "copy.sor". The trace keeps
// its old path and title, no hint is sent, and neither the copy nor a temporary file is left
// behind.
TEST_F(DocumentCommandsTest, AFailedSaveAsKeepsTheOldName) {
    openTrace("big.sor", 50000);
    const std::string titleBefore = doc->title;
    bool saved = true;
    {
        FileSizeLimit limit(4096);
        saved = saveAs(*doc, path("copy"));
    }
    EXPECT_FALSE(saved);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, textOf(150));
    EXPECT_NE(prompts.messages[0].text.find(path("copy.sor")), std::string::npos) << prompts.messages[0].text;
    EXPECT_EQ(doc->currentTrace().path, path("big.sor"));
    EXPECT_EQ(doc->title, titleBefore);
    EXPECT_TRUE(views.hints.empty());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.sor"});
}

// saveAsCommand takes the queued name and extends it to chosen.sor. The second call finds no name
// queued, which is a cancel, and leaves the binding alone.
TEST_F(DocumentCommandsTest, TheSaveAsCommandAsksForTheName) {
    openTrace("orig.sor");
    prompts.savePaths.push_back(path("chosen"));
    EXPECT_TRUE(saveAsCommand(*doc));
    EXPECT_EQ(doc->currentTrace().path, path("chosen.sor"));
    EXPECT_FALSE(saveAsCommand(*doc));  // cancelled
    EXPECT_EQ(doc->currentTrace().path, path("chosen.sor"));
    // Each dialog opens in the trace's folder on its name.
    EXPECT_EQ(prompts.saveInitialNames, (std::vector<std::string>{path("orig.sor"), path("chosen.sor")}));
}

// ---------------------------------------------------------------- enable rules

TEST_F(DocumentCommandsTest, EnableRulesFollowTheOpenTracesAndTheZoom) {
    // commandEnabled gives nullopt for commands it has no rule for. Commands in needOpen are
    // enabled when openCount is above zero. Commands in needZoom also need at least one zoom flag
    // set. The trace stays in slot 0 in every state, so the "none open" states show that only
    // openCount is consulted, not the slots.
    struct State {
        const char* what;
        bool open;
        uint8_t zoomedH, zoomedV;
    };
    const State states[] = {{"none open", false, 0, 0}, {"none open, zoomed", false, 1, 1},
                            {"open", true, 0, 0},        {"open, zoomed across", true, 1, 0},
                            {"open, zoomed up", true, 0, 1}};
    const int needOpen[] = {kCmdClose, kCmdCloseAll, kCmdSave, kCmdSaveAs, kCmdEditFileInfo,
                            kCmdAddNonReflectiveEvent, kCmdAddReflectiveEvent};
    const int needZoom[] = {kCmdZoomOut, kCmdShowWholeTrace};
    const int noRule[] = {kCmdNew, kCmdOpen, kCmdExit, kCmdRecentFile, kCmdPrint, kCmdPrintPreview,
                          kCmdBatchPrint, kCmdBatchPrintPreview, kCmdReportOptions, kCmdPrintSetup,
                          kCmdBatchEditFileInfo, kCmdClearCurrentOffset, kCmdClearAllOffsets, kCmdLengthUnit,
                          kCmdTile, kCmdAbout, kCmdLockMarkers, kCmdInsertionLossMarkers, kCmdReflectanceMarkers,
                          kCmdScanTrace, kCmdThreePointDone, kCmdFourPointDone, kCmdFourPointCancel,
                          kCmdToolbarSpare1, kCmdToolbarSpare2, kCmdToolbarSpare3, kCmdToolbarSpare4,
                          kCmdFilePrint, kCmdToolBar, kCmdStatusBar, kCmdUpload, kCmdCascade, kCmdArrangeIcons};
    openTrace("z.sor");
    for (const State& s : states) {
        SCOPED_TRACE(s.what);
        doc->openCount = s.open ? 1 : 0;
        doc->zoomedH = s.zoomedH;
        doc->zoomedV = s.zoomedV;
        for (int id : needOpen) EXPECT_EQ(commandEnabled(*doc, id), std::optional<bool>(s.open)) << id;
        for (int id : needZoom)
            EXPECT_EQ(commandEnabled(*doc, id), std::optional<bool>(s.open && (s.zoomedH || s.zoomedV))) << id;
        for (int id : noRule) EXPECT_EQ(commandEnabled(*doc, id), std::nullopt) << id;
    }
}

// ---------------------------------------------------------------- start-up

TEST(DocumentCommands, StartUpPathFromTheCommandLine) {
    // The cases show the rules. An empty line gives the sentinel "space". A two-character line
    // passes unchanged, while three quotes give "space". A quoted part is taken without its
    // quotes, even after other words. A trailing quote is dropped. A 600-character line is cut to
    // 499 characters.
    struct Case {
        std::string raw;
        std::string path;
    } cases[] = {
        {"", "space"},
        {"a", "a"},
        {"\"\"", "\"\""},  // two characters are passed on as they are
        {"\"", "\""},
        {"\"\"\"", "space"},
        {"/t/x.sor", "/t/x.sor"},
        {"\"/t/with blank/x.sor\"", "/t/with blank/x.sor"},
        {"-v \"/t/a b.sor\"\"", "/t/a b.sor"},
        {"/t/x.sor\"", "/t/x.sor"},
        {std::string(600, 'p'), std::string(499, 'p')},
    };
    for (const Case& c : cases) EXPECT_EQ(startupPathFromCommandLine(c.raw), c.path) << c.raw;
}

// A quoted path with a blank opens with its quotes removed. "ab" is too short, so opening it is
// refused with caption 147. An empty line becomes "space", which opens nothing and shows no
// message.
TEST_F(DocumentCommandsTest, AQuotedStartUpPathOpensAndAShortOneIsRefused) {
    const std::string traced = writeTrace("with blank.sor");
    EXPECT_EQ(doc->openTraceFile(startupPathFromCommandLine("\"" + traced + "\"")), 1);
    EXPECT_EQ(doc->currentTrace().path, traced);
    EXPECT_TRUE(prompts.messages.empty());

    EXPECT_EQ(doc->openTraceFile(startupPathFromCommandLine("ab")), 0);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].caption, textOf(147));

    EXPECT_EQ(doc->openTraceFile(startupPathFromCommandLine("")), 0);
    EXPECT_EQ(prompts.messages.size(), 1u);  // "space" opens nothing and says nothing
    EXPECT_EQ(doc->openCount, 1);
}

}  // namespace
