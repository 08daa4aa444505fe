// The file-information dialogs: their controls, the GBK byte limits as the user types,
// the batch dialog's check boxes and clear button, and both commands through the program.

#include "app/CQUARLOApp.h"
#include "app/MainFrm.h"
#include "document/CQUARLODoc.h"
#include "document/DocumentCommands.h"
#include "document/GbkText.h"
#include "document/TextTable.h"
#include "platform/ViewWidget.h"
#include "sorfile/bellcorefile.h"
#include "sorfile/qt/DlgBatchEdit.h"
#include "sorfile/qt/FifleGenParaDlg.h"
#include "support/ProgramTest.h"
#include "support/ScriptedPrompts.h"
#include "support/SorBuilder.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace fv;
using namespace fv::test;

namespace {

// Twenty Han characters, two GBK bytes each, make exactly the 40 bytes the cable-id field allows.
const QString kTwentyHan = QString::fromUtf8("光缆编号测试一二三四五六七八九十甲乙丙丁");

template <class T>
T* child(QWidget* w, const char* id) {
    // A missing child records a failure naming its id, and the null pointer is still returned to
    // the caller.
    T* c = w->findChild<T*>(id);
    EXPECT_NE(c, nullptr) << id;
    return c;
}

FileInfoForm sampleForm() {
    FileInfoForm f;
    f.mainframe = "OTDR-1,  SN42,  2.1";
    f.module = "M-101,  MS7";
    // The texts run in the order of the edits checked below: cable, fibre, origin, terminus,
    // operator.
    f.texts = {"C1", "F1", "Origin", "Terminus", "Op"};
    f.fiberTypeItem = 2;
    return f;
}

// Types text as a keyboard with an input method would, one character per key event
// (QTest::keyClicks only knows ASCII).
void typeText(QWidget* w, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane is a surrogate pair; sending both halves as one key
        // event makes it arrive whole, and i += n - 1 then skips the low half.
        const qsizetype n = text.at(i).isHighSurrogate() ? 2 : 1;
        const QString one = text.mid(i, n);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, one);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, one);
        QApplication::sendEvent(w, &release);
        i += n - 1;
    }
}

// Runs `act` on the next modal dialog as soon as it shows.
void onNextDialog(const std::function<void(QDialog*)>& act) {
    // The lambda is copied into the timer so it outlives this call; the timer fires once the modal
    // dialog's own event loop runs, and the dialog is found then.
    QTimer::singleShot(0, [act] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        act(dlg);
    });
}

// Decodes a basic file, replaces its fibre type and encodes it again, trimming the buffer to the
// size the encoder returns.
std::vector<uint8_t> traceWithFibreType(int16_t type) {
    auto s = std::make_unique<TraceSlot>();
    const auto bytes = basicFile(800).build();
    EXPECT_EQ(decodeTraceFile(std::span<const uint8_t>(bytes), *s), 1);
    s->gen.fiberType = type;
    std::vector<uint8_t> out(kFileBufferSize);
    out.resize(encodeTraceFile(out, *s, 0));
    return out;
}

}  // namespace

TEST(FileInfoDialog, ShowsTheFormInItsControls) {
    CFifleGenParaDlg dlg;
    dlg.setForm(sampleForm());
    EXPECT_EQ(dlg.objectName(), "196");
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(textOf(68)));
    EXPECT_EQ(child<QLabel>(&dlg, "1077")->text(), QString::fromUtf8("主机:"));
    EXPECT_EQ(child<QLabel>(&dlg, "1038")->text(), "OTDR-1,  SN42,  2.1");
    EXPECT_EQ(child<QLabel>(&dlg, "1075")->text(), "M-101,  MS7");
    const std::pair<const char*, QString> edits[] = {
        {"1034", "C1"}, {"1040", "F1"}, {"1041", "Origin"}, {"1039", "Terminus"}, {"1042", "Op"}};
    for (const auto& [id, value] : edits) EXPECT_EQ(child<QLineEdit>(&dlg, id)->text(), value) << id;
    const std::pair<const char*, int> labels[] = {{"1037", 75}, {"1018", 76}, {"1020", 78}, {"1021", 79},
                                                  {"1017", 80}, {"1019", 77}};
    for (const auto& [id, textId] : labels) {
        auto* box = child<QLineEdit>(&dlg, id);
        EXPECT_EQ(box->text(), QString::fromUtf8(textOf(textId))) << id;
        EXPECT_TRUE(box->isReadOnly()) << id;
    }
    auto* list = child<QComboBox>(&dlg, "1035");
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(3), QString::fromUtf8("G655 非零色散位移光纤(NZDS)"));
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(child<QPushButton>(&dlg, "1")->text(), QString::fromUtf8("确定"));
    EXPECT_EQ(child<QPushButton>(&dlg, "2")->text(), QString::fromUtf8("撤销"));

    // -1 selects nothing in the list and comes back unchanged from form().
    FileInfoForm f = sampleForm();
    f.fiberTypeItem = -1;  // a type the list does not have
    dlg.setForm(f);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_EQ(dlg.form().fiberTypeItem, -1);
}

TEST(FileInfoDialog, TypingStopsAtTheLimitInGbkBytes) {
    CFifleGenParaDlg dlg;
    dlg.setForm(FileInfoForm{});
    struct Case {
        FileInfoText field;
        QString typed;
        QString kept;
    };
    const Case cases[] = {
        {kInfoCableId, kTwentyHan + QString::fromUtf8("多"), kTwentyHan},  // 20 characters, 40 bytes
        {kInfoOperator, QString(45, 'x'), QString(40, 'x')},
        {kInfoOrigLocation, "a" + kTwentyHan, "a" + kTwentyHan.left(13)},  // 27: the next would pass 28
        {kInfoTermLocation, QString(30, 'y'), QString(28, 'y')},
        {kInfoFiberId, QString::fromUtf8("F😀1"), "F1"},  // no GBK form: refused
    };
    for (const Case& c : cases) {
        QLineEdit* e = dlg.textEdit(c.field);
        e->setFocus();
        typeText(e, c.typed);
        EXPECT_EQ(e->text(), c.kept) << c.field;
    }
    const FileInfoForm f = dlg.form();
    // form() returns the texts as UTF-8 strings, while the limit is counted in GBK bytes.
    EXPECT_EQ(f.texts[kInfoCableId], kTwentyHan.toStdString());
    EXPECT_EQ(gbkByteLength(f.texts[kInfoOrigLocation]), 27);
}

// A text over the limit that is loaded from the file is kept at its full 45 characters; typing
// more is refused, but deleting is allowed.
TEST(FileInfoDialog, AnOverLongTextFromTheFileMayShrinkButNotGrow) {
    CFifleGenParaDlg dlg;
    FileInfoForm f;
    f.texts[kInfoCableId] = std::string(45, 'c');
    dlg.setForm(f);
    QLineEdit* e = dlg.textEdit(kInfoCableId);
    EXPECT_EQ(e->text().size(), 45);
    e->setFocus();
    e->end(false);
    QTest::keyClick(e, Qt::Key_X);
    EXPECT_EQ(e->text(), QString(45, 'c'));
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), QString(44, 'c'));
}

TEST(BatchEditDialog, StartsUntickedAndEnablesEachControlWithItsBox) {
    CDlgBatchEdit dlg;
    EXPECT_EQ(dlg.objectName(), "201");
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(textOf(92)));
    // Each pair links a check box to the control it enables; both are checked through untick, tick
    // and untick again.
    const std::pair<const char*, const char*> pairs[] = {{"1045", "1062"}, {"1046", "1061"}, {"1063", "1065"},
                                                         {"1048", "1059"}, {"1049", "1058"}, {"1050", "1057"},
                                                         {"1047", "1060"}};
    for (const auto& [boxId, controlId] : pairs) {
        auto* box = child<QCheckBox>(&dlg, boxId);
        auto* control = child<QWidget>(&dlg, controlId);
        EXPECT_FALSE(box->isChecked()) << boxId;
        EXPECT_FALSE(control->isEnabled()) << controlId;
        box->setChecked(true);
        EXPECT_TRUE(control->isEnabled()) << controlId;
        box->setChecked(false);
        EXPECT_FALSE(control->isEnabled()) << controlId;
    }
    EXPECT_EQ(child<QComboBox>(&dlg, "1060")->currentIndex(), 1);
    EXPECT_EQ(child<QSpinBox>(&dlg, "1065")->value(), 0);
    EXPECT_EQ(child<QLineEdit>(&dlg, "1064")->text(), QString::fromUtf8("开始光纤号"));
    EXPECT_EQ(child<QPushButton>(&dlg, "1044")->text(), QString::fromUtf8("清除全部文字"));
    const BatchEditChoice c = dlg.choice();
    EXPECT_FALSE(c.cableId || c.fiberId || c.numbering || c.operatorName || c.origLocation || c.termLocation ||
                 c.fiberType);
}

TEST(BatchEditDialog, LimitsThePrefixAndTheStartNumber) {
    CDlgBatchEdit dlg;
    child<QCheckBox>(&dlg, "1046")->setChecked(true);
    child<QCheckBox>(&dlg, "1063")->setChecked(true);
    auto* prefix = child<QLineEdit>(&dlg, "1061");
    prefix->setFocus();
    typeText(prefix, kTwentyHan);
    // Sixteen Han characters make 32 bytes, so the prefix stops there.
    EXPECT_EQ(prefix->text(), kTwentyHan.left(16));  // 32 bytes
    auto* start = child<QSpinBox>(&dlg, "1065");
    start->setFocus();
    start->selectAll();
    // The fifth digit is refused, which leaves 1234.
    QTest::keyClicks(start, "12345");
    EXPECT_EQ(start->value(), 1234);
    const BatchEditChoice c = dlg.choice();
    EXPECT_TRUE(c.fiberId && c.numbering);
    EXPECT_EQ(c.fiberIdPrefix, kTwentyHan.left(16).toStdString());
    EXPECT_EQ(c.startNumber, 1234);
}

TEST(BatchEditDialog, ClearButtonEmptiesTextsButKeepsTheBoxes) {
    CDlgBatchEdit dlg;
    for (const char* box : {"1045", "1046", "1063", "1048", "1049", "1050", "1047"})
        child<QCheckBox>(&dlg, box)->setChecked(true);
    // Box 1049 is left unticked to show that the clear button does not touch the boxes: after the
    // click, origLocation is the only choice still false.
    child<QCheckBox>(&dlg, "1049")->setChecked(false);
    for (const char* edit : {"1062", "1061", "1059", "1058", "1057"}) child<QLineEdit>(&dlg, edit)->setText("t");
    child<QComboBox>(&dlg, "1060")->setCurrentIndex(3);
    child<QSpinBox>(&dlg, "1065")->setValue(77);

    QTest::mouseClick(child<QPushButton>(&dlg, "1044"), Qt::LeftButton);
    for (const char* edit : {"1062", "1061", "1059", "1058", "1057"})
        EXPECT_TRUE(child<QLineEdit>(&dlg, edit)->text().isEmpty()) << edit;
    // Clearing also puts the list back to item 1 and the start number back to 0.
    EXPECT_EQ(child<QComboBox>(&dlg, "1060")->currentIndex(), 1);
    EXPECT_EQ(child<QSpinBox>(&dlg, "1065")->value(), 0);
    const BatchEditChoice c = dlg.choice();
    EXPECT_TRUE(c.cableId && c.fiberId && c.numbering && c.operatorName && c.termLocation && c.fiberType);
    EXPECT_FALSE(c.origLocation);
}

class FileInfoCommandTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // The program starts with no file; if start-up fails, the ASSERT stops the check before
        // its body runs.
        ASSERT_TRUE(app->startUp({}, false));
    }
};

TEST_F(FileInfoCommandTest, EditCommandStoresTheDialogsValuesInTheCurrentTrace) {
    // Editing needs a current file, while batch editing works on files it asks for, so only the
    // batch command is enabled with nothing open.
    EXPECT_FALSE(app->router().isEnabled(kCmdEditFileInfo));
    EXPECT_TRUE(app->router().isEnabled(kCmdBatchEditFileInfo));
    app->openDocumentFile(dir.write("a.sor", traceWithFibreType(654)));
    ASSERT_TRUE(app->router().isEnabled(kCmdEditFileInfo));
    int shownType = 99;
    onNextDialog([&](QDialog* dlg) {
        shownType = child<QComboBox>(dlg, "1035")->currentIndex();
        auto* cable = child<QLineEdit>(dlg, "1034");
        cable->selectAll();
        typeText(cable, kTwentyHan);
        QTest::mouseClick(child<QPushButton>(dlg, "1"), Qt::LeftButton);
    });
    app->router().run(kCmdEditFileInfo);
    const TraceSlot& s = app->document().currentTrace();
    // Type 654 has no item in the list, so the dialog shows none; confirming it that way stores
    // 652.
    EXPECT_EQ(shownType, -1);
    EXPECT_EQ(s.gen.fiberType, 652);
    EXPECT_EQ(gbkFieldText(s.gen.cableId), kTwentyHan.toStdString());
    EXPECT_EQ(std::string(s.gen.fiberId), "F1");
    EXPECT_EQ(s.modified, 1);
    // View 2 is told with kHintFileInfo once the new values are stored.
    EXPECT_EQ(app->view(2)->lastHint(), kHintFileInfo);

    // Cancel changes nothing.
    onNextDialog([&](QDialog* dlg) {
        child<QLineEdit>(dlg, "1040")->setText("other");
        QTest::mouseClick(child<QPushButton>(dlg, "2"), Qt::LeftButton);
    });
    app->router().run(kCmdEditFileInfo);
    EXPECT_EQ(std::string(s.gen.fiberId), "F1");
}

TEST_F(FileInfoCommandTest, BatchCommandNumbersTheChosenFiles) {
    const std::vector<std::string> files = {dir.write("x.sor", basicFile(600).build()),
                                            dir.write("y.sor", basicFile(600).build()),
                                            dir.write("z.sor", basicFile(600).build())};
    // The scripted open prompt answers with these three files, which is the list the batch command
    // works on.
    prompts.openFiles.push_back(files);
    onNextDialog([&](QDialog* dlg) {
        QTest::mouseClick(child<QCheckBox>(dlg, "1046"), Qt::LeftButton);
        QTest::mouseClick(child<QCheckBox>(dlg, "1063"), Qt::LeftButton);
        QTest::keyClicks(child<QLineEdit>(dlg, "1061"), "L1");
        auto* start = child<QSpinBox>(dlg, "1065");
        // Selecting all first lets the typed 9 replace the 0 that is already there.
        start->selectAll();
        QTest::keyClicks(start, "9");
        QTest::mouseClick(child<QPushButton>(dlg, "1"), Qt::LeftButton);
    });
    app->router().run(kCmdBatchEditFileInfo);
    // The start number 9 is padded to three digits and goes up by one for each file in the order
    // given.
    const char* expected[] = {"L1_009", "L1_010", "L1_011"};
    auto s = std::make_unique<TraceSlot>();
    for (size_t i = 0; i < files.size(); ++i) {
        // dir.read takes a name relative to the folder, so the folder path and its separator are
        // cut off.
        const auto bytes = dir.read(files[i].substr(dir.path().size() + 1));
        ASSERT_EQ(decodeTraceFile(std::span<const uint8_t>(bytes), *s), 1);
        EXPECT_EQ(std::string(s->gen.fiberId), expected[i]);
        EXPECT_EQ(std::string(s->gen.cableId), "C1");
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST(FileInfoDialogPictures, RenderBothDialogs) {
    CFifleGenParaDlg single;
    FileInfoForm f = sampleForm();
    f.texts[kInfoCableId] = kTwentyHan.toStdString();
    f.texts[kInfoOperator] = "张三";
    single.setForm(f);
    single.show();
    CDlgBatchEdit batch;
    child<QCheckBox>(&batch, "1046")->setChecked(true);
    child<QCheckBox>(&batch, "1063")->setChecked(true);
    child<QLineEdit>(&batch, "1061")->setText("L1");
    child<QSpinBox>(&batch, "1065")->setValue(9);
    batch.show();
    QApplication::processEvents();
    const QImage a = single.grab().toImage(), b = batch.grab().toImage();
    EXPECT_TRUE(a.save(QString(FIBROVUE_BUILD_DIR) + "/file-info-dialog.png"));
    EXPECT_TRUE(b.save(QString(FIBROVUE_BUILD_DIR) + "/batch-edit-dialog.png"));
    // Every control fits the dialog.
    for (QDialog* d : {static_cast<QDialog*>(&single), static_cast<QDialog*>(&batch)}) {
        for (QWidget* w : d->findChildren<QWidget*>()) {
            if (w->isVisible()) {
                // Each visible control's bottom-right corner, mapped into the dialog, must fall
                // inside the dialog's rectangle.
                EXPECT_TRUE(d->rect().contains(w->mapTo(d, w->rect().bottomRight())));
            }
        }
    }
}
