// Editing the descriptive fields: GBK byte limits, the fibre-type list, the single-file
// edit of the current trace and the batch rewrite of files on disk with its numbering and
// the files it must leave alone.

#include "document/CQUARLODoc.h"
#include "document/GbkText.h"
#include "document/TextTable.h"
#include "sorfile/BatchEdit.h"
#include "sorfile/FileInfoEdit.h"
#include "sorfile/bellcorefile.h"
#include "support/ScriptedPrompts.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace fv;
using namespace fv::test;

namespace {

// 20 Chinese characters: 40 bytes in GBK, 60 in UTF-8.
const std::string kTwentyHan = "光缆编号测试一二三四五六七八九十甲乙丙丁";

// A document view that only records the hint numbers it is sent, in order.
struct HintLog : DocumentView {
    std::vector<int> hints;
    void onUpdate(DocumentView*, int hint) override { hints.push_back(hint); }
};

// Decodes a whole file into a new slot; a result other than 1 is recorded as a test failure.
std::unique_ptr<TraceSlot> decodeBytes(const std::vector<uint8_t>& bytes) {
    auto s = std::make_unique<TraceSlot>();
    EXPECT_EQ(decodeTraceFile(std::span<const uint8_t>(bytes), *s), 1);
    return s;
}

// A small trace file whose descriptive fields the caller sets.
std::vector<uint8_t> traceWith(const std::function<void(GenParams&)>& edit) {
    // Decodes the basic 500-point file, lets the caller change its descriptive fields, and encodes
    // it again. The buffer is sized to kFileBufferSize and then cut to the length the encoder
    // returns.
    auto s = decodeBytes(basicFile(500).build());
    edit(s->gen);
    std::vector<uint8_t> out(kFileBufferSize);
    out.resize(encodeTraceFile(out, *s, 0));
    return out;
}

// Reads a fixed char field up to its first NUL, for byte-exact comparison with ASCII text.
std::string field(const char* f) { return std::string(f); }

}  // namespace

TEST(GbkText, CountsGbkBytesAndNeverSplitsACharacter) {
    struct Case {
        std::string utf8;
        size_t limit;
        std::string kept;
    };
    // Each case gives a UTF-8 text, a GBK byte limit and the prefix that must be kept. Han
    // characters take 2 GBK bytes, so "光缆" fits in 4 but only "光" in 3. A character with no GBK
    // form ends the prefix even well inside the limit.
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"光缆", 4, "光缆"},
        {"光缆", 3, "光"},         // the second character would be split
        {"a光缆", 4, "a光"},
        {"a光缆", 5, "a光缆"},
        {kTwentyHan, 40, kTwentyHan},
        {kTwentyHan + "x", 40, kTwentyHan},
        {"ab\xF0\x9F\x98\x80" "cd", 40, "ab"},  // no GBK form: the text ends before it
    };
    for (const Case& c : cases) EXPECT_EQ(gbkPrefix(c.utf8, c.limit), c.kept) << c.utf8 << " " << c.limit;
    // Twenty Han characters are 40 GBK bytes. A text containing a character with no GBK form has
    // length -1.
    EXPECT_EQ(gbkByteLength(kTwentyHan), 40);
    EXPECT_EQ(gbkByteLength("Op 1"), 4);
    EXPECT_EQ(gbkByteLength("\xF0\x9F\x98\x80"), -1);
}

TEST(GbkText, FieldsRoundTripThroughGbk) {
    char f[50];
    // Returns 1 when the whole text fits: 40 bytes fill the ID limit exactly.
    EXPECT_EQ(setGbkField(f, kTwentyHan, kIdTextLimit), 1);
    EXPECT_EQ(std::strlen(f), 40u);
    EXPECT_EQ(uint8_t(f[0]), 0xB9);  // "光" in GBK is B9 E2
    EXPECT_EQ(uint8_t(f[1]), 0xE2);
    EXPECT_EQ(gbkFieldText(f), kTwentyHan);

    char loc[30];
    // Returns 0 when the text had to be clipped; the location field keeps the longest prefix that
    // fits.
    EXPECT_EQ(setGbkField(loc, "a" + kTwentyHan, kLocationTextLimit), 0);
    EXPECT_EQ(std::strlen(loc), 27u);  // "a" and 13 characters: the 14th would pass 28
    EXPECT_EQ(gbkFieldText(loc), "a" + kTwentyHan.substr(0, 13 * 3));

    // 0xFF is not a valid GBK lead byte, so decoding puts U+FFFD (EF BF BD) in its place and keeps
    // the bytes around it.
    const char broken[8] = {'A', char(0xFF), 'B', 0};
    EXPECT_EQ(gbkFieldText(broken), "A\xEF\xBF\xBD" "B");
}

// The four listed types map to items 0 to 3, and any other type, 654 included, to -1. Going back,
// an out-of-range item such as -1 or 4 gives 652.
TEST(FileInfoEdit, FibreTypeListMapsBothWays) {
    const std::pair<int, int> types[] = {{651, 0}, {652, 1}, {653, 2}, {655, 3}, {654, -1}, {0, -1}, {650, -1}};
    for (auto [type, item] : types) EXPECT_EQ(fiberTypeItem(type), item) << type;
    const std::pair<int, int> items[] = {{0, 651}, {1, 652}, {2, 653}, {3, 655}, {-1, 652}, {4, 652}};
    for (auto [item, type] : items) EXPECT_EQ(fiberTypeOfItem(item), type) << item;
    // Each list text carries its type number at characters 1 to 3.
    for (int i = 0; i < kFiberTypeItems; ++i)
        EXPECT_EQ(std::string(textOf(kFiberTypeFirstText + i)).substr(1, 3), std::to_string(kFiberTypes[i]));
}

// The basic file's fields appear in the form, with type 652 shown as item 1. Applying an edited
// form writes each text into its own field, turns item 3 into type 655, leaves the comment alone
// and returns 1 for a change.
TEST(FileInfoEdit, FormShowsTheFieldsInRowOrderAndStoresEachInItsOwnField) {
    auto s = decodeBytes(basicFile(500).build());
    const FileInfoForm shown = fileInfoFormOf(*s);
    EXPECT_EQ(shown.mainframe, "MF,  MF-SN,  1.0");
    EXPECT_EQ(shown.module, "MOD-101,  MOD-SN");
    EXPECT_EQ(shown.texts[kInfoCableId], "C1");
    EXPECT_EQ(shown.texts[kInfoFiberId], "F1");
    EXPECT_EQ(shown.texts[kInfoOrigLocation], "Origin");
    EXPECT_EQ(shown.texts[kInfoTermLocation], "Terminus");
    EXPECT_EQ(shown.texts[kInfoOperator], "Op");
    EXPECT_EQ(shown.fiberTypeItem, 1);

    FileInfoForm edited = shown;
    edited.texts = {"cable", "fibre", "从这里", "to", "张三"};
    edited.fiberTypeItem = 3;
    EXPECT_EQ(applyFileInfoForm(shown, edited, *s), 1);
    EXPECT_EQ(field(s->gen.cableId), "cable");
    EXPECT_EQ(field(s->gen.fiberId), "fibre");
    EXPECT_EQ(gbkFieldText(s->gen.origLocation), "从这里");
    EXPECT_EQ(field(s->gen.termLocation), "to");
    EXPECT_EQ(gbkFieldText(s->gen.operatorName), "张三");
    EXPECT_EQ(s->gen.fiberType, 655);
    EXPECT_EQ(field(s->gen.comment), "Comment");
    EXPECT_EQ(applyFileInfoForm(edited, edited, *s), 0);  // the same again changes nothing
}

// The cable ID holds 0xFF, which is not valid GBK. The field is left out of the edit, so its raw
// bytes survive while the operator is rewritten.
TEST(FileInfoEdit, UntouchedTextsKeepBytesThatAreNotGbk) {
    auto s = decodeBytes(traceWith([](GenParams& g) { std::strcpy(g.cableId, "X\xFF" "Y"); }));
    const FileInfoForm shown = fileInfoFormOf(*s);
    FileInfoForm edited = shown;
    edited.texts[kInfoOperator] = "new";
    applyFileInfoForm(shown, edited, *s);
    EXPECT_EQ(field(s->gen.cableId), "X\xFF" "Y");
    EXPECT_EQ(field(s->gen.operatorName), "new");
}

// A 45-byte ID read from the file, shortened by one character, is stored whole at 44 bytes, past
// the 40-byte limit. A newly typed operator text is clipped to 40.
TEST(FileInfoEdit, AnOverLongTextFromTheFileIsNotCutWhenShortened) {
    auto s = decodeBytes(traceWith([](GenParams& g) { std::memset(g.cableId, 'c', 45); }));
    const FileInfoForm shown = fileInfoFormOf(*s);
    FileInfoForm edited = shown;
    edited.texts[kInfoCableId] = std::string(44, 'c');
    edited.texts[kInfoOperator] = std::string(45, 'o');  // a new text keeps to the limit
    applyFileInfoForm(shown, edited, *s);
    EXPECT_EQ(field(s->gen.cableId), std::string(44, 'c'));
    EXPECT_EQ(field(s->gen.operatorName), std::string(40, 'o'));
}

// Each test runs inside a fresh temporary folder, with a document that answers prompts from a
// script and a hint log attached for the test's length.
class FileInfoDocTest : public testing::Test {
protected:
    TempDir dir;
    ScriptedPrompts prompts;
    std::unique_ptr<CQUARLODoc> doc;
    HintLog log;

    void SetUp() override {
        dir.enter();
        doc = CQUARLODoc::create(prompts);
        doc->addView(&log);
    }
    void TearDown() override { doc->removeView(&log); }
    std::string write(const std::string& name, const std::function<void(GenParams&)>& edit = [](GenParams&) {}) {
        return dir.write(name, traceWith(edit));
    }
    std::unique_ptr<TraceSlot> reread(const std::string& name) { return decodeBytes(dir.read(name)); }
};

// Type 654 has no list item, so the form shows -1. Saving that form stores 652, the type item -1
// maps back to, marks the trace modified and sends one file-info hint.
TEST_F(FileInfoDocTest, SingleEditOfFibreType654ShowsNoTypeAndStores652) {
    ASSERT_EQ(doc->openTraceFile(write("a.sor", [](GenParams& g) { g.fiberType = 654; })), 1);
    int shownItem = 99;
    EXPECT_EQ(editFileInfo(*doc, [&](FileInfoForm& f) {
                  shownItem = f.fiberTypeItem;
                  f.texts[kInfoCableId] = kTwentyHan;
                  return true;
              }),
              1);
    EXPECT_EQ(shownItem, -1);
    EXPECT_EQ(doc->currentTrace().gen.fiberType, 652);
    EXPECT_EQ(gbkFieldText(doc->currentTrace().gen.cableId), kTwentyHan);
    EXPECT_EQ(doc->currentTrace().modified, 1);
    EXPECT_EQ(log.hints, std::vector<int>{kHintFileInfo});
}

// When the callback returns false, editFileInfo returns 0 and the edit is dropped. When it is
// accepted with nothing changed, it returns 1 and sends the hint, but the trace stays unmodified.
TEST_F(FileInfoDocTest, CancelledOrUnchangedSingleEditLeavesTheTraceUnmodified) {
    ASSERT_EQ(doc->openTraceFile(write("a.sor")), 1);
    EXPECT_EQ(editFileInfo(*doc, [](FileInfoForm& f) {
                  f.texts[kInfoCableId] = "changed";
                  return false;
              }),
              0);
    EXPECT_EQ(field(doc->currentTrace().gen.cableId), "C1");
    EXPECT_TRUE(log.hints.empty());
    EXPECT_EQ(editFileInfo(*doc, [](FileInfoForm&) { return true; }), 1);
    EXPECT_EQ(doc->currentTrace().modified, 0);
    EXPECT_EQ(log.hints, std::vector<int>{kHintFileInfo});
}

// With no trace open, the edit returns 0 before the form callback is ever called.
TEST_F(FileInfoDocTest, SingleEditNeedsAnOpenTrace) {
    bool asked = false;
    EXPECT_EQ(editFileInfo(*doc, [&](FileInfoForm&) { return asked = true; }), 0);
    EXPECT_FALSE(asked);
}

// The prefix, an underscore, and the number padded to at least three digits; four-digit numbers
// are written in full.
TEST(BatchEdit, RunningNumberFormat) {
    EXPECT_EQ(numberedFiberId("F", 7), "F_007");
    EXPECT_EQ(numberedFiberId("F", 1234), "F_1234");
    EXPECT_EQ(numberedFiberId("L1", 9), "L1_009");
    EXPECT_EQ(numberedFiberId("", 0), "_000");
}

// Files are numbered in the order the open dialog returned them, counting up from 9. The trace
// already open in the document keeps its own ID, and the run raises no message and no hint.
TEST_F(FileInfoDocTest, BatchNumbersTheFibreIdsInTheOrderOfSelection) {
    // Chosen in this order, not in name order.
    const std::vector<std::string> files = {write("c.sor"), write("a.sor"), write("b.sor")};
    ASSERT_EQ(doc->openTraceFile(files[1]), 1);
    prompts.openFiles.push_back(files);
    const int written = batchEditFileInfo(*doc, [](BatchEditChoice& c) {
        c.fiberId = c.numbering = true;
        c.fiberIdPrefix = "L1";
        c.startNumber = 9;
        return true;
    });
    EXPECT_EQ(written, 3);
    EXPECT_EQ(field(reread("c.sor")->gen.fiberId), "L1_009");
    EXPECT_EQ(field(reread("a.sor")->gen.fiberId), "L1_010");
    EXPECT_EQ(field(reread("b.sor")->gen.fiberId), "L1_011");
    for (const char* name : {"a.sor", "b.sor", "c.sor"}) {
        auto s = reread(name);
        EXPECT_EQ(field(s->gen.cableId), "C1");
        EXPECT_EQ(field(s->gen.operatorName), "Op");
    }
    EXPECT_EQ(field(doc->currentTrace().gen.fiberId), "F1");  // the open trace is not touched
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_TRUE(log.hints.empty());
}

// Only the ticked operator field is written. The texts and type item of unticked fields are
// ignored, and numbering does nothing without the fibre-ID box.
TEST_F(FileInfoDocTest, BatchWithOnlyTheOperatorChangesNothingElse) {
    const std::string a = write("a.sor", [](GenParams& g) { std::strcpy(g.fiberId, "keep me"); });
    const std::vector<uint8_t> before = dir.read("a.sor");
    BatchEditChoice c;
    c.operatorName = true;
    c.operatorText = "李四";
    c.cableIdText = "not ticked";
    c.fiberIdPrefix = "not ticked";
    c.numbering = true;  // without the fibre-ID box it does nothing
    c.fiberTypeItem = 0;
    const BatchEditResult r = batchEditFiles(*doc, {a}, c);
    ASSERT_EQ(r.written.size(), 1u);
    auto s = reread("a.sor");
    EXPECT_EQ(gbkFieldText(s->gen.operatorName), "李四");
    EXPECT_EQ(field(s->gen.cableId), "C1");
    EXPECT_EQ(field(s->gen.fiberId), "keep me");
    EXPECT_EQ(s->gen.fiberType, 652);

    // Putting the old operator back gives the very bytes the file had.
    c.operatorText = "Op";
    batchEditFiles(*doc, {a}, c);
    EXPECT_EQ(dir.read("a.sor"), before);
}

// Without numbering, the prefix is stored as the whole ID and the start number is ignored. The
// cable text is clipped to 40 GBK bytes, and item 2 becomes type 653.
TEST_F(FileInfoDocTest, BatchPrefixWithoutNumberingIsWrittenAsItIs) {
    const std::vector<std::string> files = {write("a.sor"), write("b.sor")};
    BatchEditChoice c;
    c.fiberId = true;
    c.fiberIdPrefix = "PREFIX";
    c.startNumber = 5;
    c.cableId = true;
    c.cableIdText = kTwentyHan + "多";  // one character too many: clipped to the 40 bytes
    c.fiberType = true;
    c.fiberTypeItem = 2;
    EXPECT_EQ(batchEditFiles(*doc, files, c).written.size(), 2u);
    for (const char* name : {"a.sor", "b.sor"}) {
        auto s = reread(name);
        EXPECT_EQ(field(s->gen.fiberId), "PREFIX");
        EXPECT_EQ(gbkFieldText(s->gen.cableId), kTwentyHan);
        EXPECT_EQ(s->gen.fiberType, 653);
    }
}

// The prefix is cut to 16 characters, 32 bytes, leaving room for the number: "_10000" adds 6 bytes
// for 38 in all, inside the 40-byte field.
TEST_F(FileInfoDocTest, BatchPrefixOfChineseCharactersKeepsRoomForTheNumber) {
    BatchEditChoice c;
    c.fiberId = c.numbering = true;
    c.fiberIdPrefix = kTwentyHan;  // 40 bytes; the prefix takes at most 32
    c.startNumber = 9999;
    batchEditFiles(*doc, {write("a.sor"), write("b.sor")}, c);
    EXPECT_EQ(gbkFieldText(reread("a.sor")->gen.fiberId), kTwentyHan.substr(0, 16 * 3) + "_9999");
    EXPECT_EQ(gbkFieldText(reread("b.sor")->gen.fiberId), kTwentyHan.substr(0, 16 * 3) + "_10000");
}

TEST_F(FileInfoDocTest, BatchLeavesFilesItCannotReadKeepOrWriteAsTheyWere) {
    const std::string good1 = write("1.sor");
    const std::string missing = dir.path() + "/missing.sor";
    const std::string notTrace = dir.writeText("2.sor", "this is not a trace file");
    // A cable ID longer than its field: the reader clips it, so writing back would lose it.
    const std::string clipped = dir.write("3.sor", [] {
        SorFile f = basicFile(500);
        f.blocks[0] = genBlock(std::string(300, 'C'));
        return f.build();
    }());
    const std::string readOnly = write("4.sor");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string good2 = write("5.sor");
    const auto bytesNotTrace = dir.read("2.sor"), bytesClipped = dir.read("3.sor"), bytesReadOnly = dir.read("4.sor");

    prompts.openFiles.push_back({good1, missing, notTrace, clipped, readOnly, good2});
    // Six files are chosen: two good ones and four the batch must not write.
    const int written = batchEditFileInfo(*doc, [](BatchEditChoice& c) {
        c.fiberId = c.numbering = true;
        c.fiberIdPrefix = std::string("F");
        return true;
    });
    EXPECT_EQ(written, 2);
    EXPECT_EQ(field(reread("1.sor")->gen.fiberId), "F_000");
    // The missing file and the one that is no trace take no number; the clipped and the
    // read-only traces keep theirs (F_001, F_002) though they are not written.
    EXPECT_EQ(field(reread("5.sor")->gen.fiberId), "F_003");
    EXPECT_EQ(dir.read("2.sor"), bytesNotTrace);
    EXPECT_EQ(dir.read("3.sor"), bytesClipped);
    EXPECT_EQ(dir.read("4.sor"), bytesReadOnly);
    struct stat st {};
    ASSERT_EQ(::stat(readOnly.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_FALSE(std::filesystem::exists(missing));

    // Three messages in order: text 136 with the missing path as caption; a list headed by text
    // 154 of files left unchanged, the non-trace and the clipped one; and a list headed by text
    // 155 of files that could not be written, only the read-only one.
    ASSERT_EQ(prompts.messages.size(), 3u);
    EXPECT_EQ(prompts.messages[0].text, textOf(136));
    EXPECT_EQ(prompts.messages[0].caption, missing);
    const std::string& unchanged = prompts.messages[1].text;
    EXPECT_EQ(unchanged.rfind(textOf(154), 0), 0u);
    EXPECT_NE(unchanged.find(notTrace), std::string::npos);
    EXPECT_NE(unchanged.find(clipped), std::string::npos);
    EXPECT_EQ(unchanged.find(good1), std::string::npos);
    const std::string& unwritable = prompts.messages[2].text;
    EXPECT_EQ(unwritable.rfind(textOf(155), 0), 0u);
    EXPECT_NE(unwritable.find(readOnly), std::string::npos);
    EXPECT_EQ(unwritable.find(clipped), std::string::npos);
    // Nothing is left behind beside the files.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"1.sor", "2.sor", "3.sor", "4.sor", "5.sor"}));
}

// Numbers are given in order even to a file that cannot be written, so c gets 11, not 10.
// `written` lists the written paths in order, and each `cannotWrite` entry starts with the path
// and contains the read-only text.
TEST_F(FileInfoDocTest, ATraceThatCannotBeWrittenKeepsItsNumberSoTheNextFibresKeepTheirs) {
    const std::string a = write("a.sor"), b = write("b.sor"), c = write("c.sor");
    ASSERT_EQ(::chmod(b.c_str(), 0444), 0);
    const auto bytesB = dir.read("b.sor");
    BatchEditChoice choice;
    choice.fiberId = choice.numbering = true;
    choice.fiberIdPrefix.assign("L1");
    choice.startNumber = 9;
    const BatchEditResult r = batchEditFiles(*doc, {a, b, c}, choice);
    ASSERT_EQ(r.written.size(), 2u);
    EXPECT_EQ(r.written[0], a);
    EXPECT_EQ(r.written[1], c);
    EXPECT_EQ(field(reread("a.sor")->gen.fiberId), "L1_009");
    EXPECT_EQ(field(reread("c.sor")->gen.fiberId), "L1_011");
    EXPECT_EQ(dir.read("b.sor"), bytesB);
    ASSERT_EQ(r.cannotWrite.size(), 1u);
    const std::string& why = r.cannotWrite[0];
    EXPECT_EQ(why.substr(0, b.size()), b);
    EXPECT_NE(why.find(textOf(kTextFileReadOnly)), std::string::npos);
}

// With no files chosen, the choice dialog is never shown. When the choice dialog is cancelled, the
// chosen file keeps its exact bytes, and both runs return 0.
TEST_F(FileInfoDocTest, BatchStopsWhenEitherDialogIsCancelled) {
    const std::string a = write("a.sor");
    const auto before = dir.read("a.sor");
    bool shown = false;
    EXPECT_EQ(batchEditFileInfo(*doc, [&](BatchEditChoice&) { return shown = true; }), 0);
    EXPECT_FALSE(shown);  // no files chosen: no dialog
    prompts.openFiles.push_back({a});
    EXPECT_EQ(batchEditFileInfo(*doc, [](BatchEditChoice& c) {
                  c.operatorName = true;
                  c.operatorText = std::string("x");
                  return false;
              }),
              0);
    EXPECT_EQ(dir.read("a.sor"), before);
}
