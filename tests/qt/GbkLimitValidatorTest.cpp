// A field limited in GBK bytes: typing stops at the limit, a paste keeps what fits.

#include "sorfile/qt/GbkLimitValidator.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <gtest/gtest.h>

using namespace fv;

namespace {

// The validator is created with the edit as its Qt parent, so it is deleted with the edit and each
// case gets a fresh one.
struct LimitedEdit {
    QLineEdit edit;
    explicit LimitedEdit(int limit) { edit.setValidator(new GbkLimitValidator(limit, &edit)); }
};

}  // namespace

TEST(GbkLimitValidator, APasteLongerThanTheFieldKeepsItsFirstCharacters) {
    struct Case {
        const char* what;
        QString before;
        int cursor;
        QString pasted, after;
    } cases[] = {
        {"into an empty field", "", 0, "ABCDEFGHIJKLMNOP", "ABCDEFGHIJ"},
        {"between two characters", "ab", 1, "XYZXYZXYZXYZ", "aXYZXYZXYb"},
        {"two-byte characters stay whole", "", 0, QString::fromUtf8("光纤光纤光纤"), QString::fromUtf8("光纤光纤光")},
        {"odd room for two-byte characters", "a", 1, QString::fromUtf8("光纤光纤光纤"), QString::fromUtf8("a光纤光纤")},
        {"a field already full takes nothing", "0123456789", 10, "more", "0123456789"},
        {"up to a character without a GBK form", "", 0, QString::fromUtf8("ab\xF0\x9F\x98\x80" "cd"), "ab"},
    };
    // Ten bytes with two-byte characters: after "a" 9 bytes remain, four characters take 8 and a
    // fifth would reach 11, so "a" and four are kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LimitedEdit f(10);
        f.edit.insert(c.before);
        f.edit.setCursorPosition(c.cursor);
        // Inserting at the cursor is validated as a paste is; between "a" and "b" 8 bytes remain,
        // so the first 8 pasted characters go in.
        f.edit.insert(c.pasted);
        EXPECT_EQ(f.edit.text(), c.after);
    }
}

TEST(GbkLimitValidator, TheClipboardsPasteIsCutTooAndTypingStopsAtTheLimit) {
    LimitedEdit f(6);
    QApplication::clipboard()->setText("1234567890");
    f.edit.paste();
    EXPECT_EQ(f.edit.text(), "123456");
    f.edit.end(false);
    f.edit.insert("7");
    EXPECT_EQ(f.edit.text(), "123456");
    // Backspace frees one byte, so exactly one more character fits.
    f.edit.backspace();
    f.edit.insert("x");
    EXPECT_EQ(f.edit.text(), "12345x");
}

TEST(GbkLimitValidator, ALongerTextFromTheFileStaysButDoesNotGrow) {
    LimitedEdit f(4);
    // validator() returns a const pointer; the casts reach allowText on the validator set in
    // LimitedEdit.
    auto* v = static_cast<GbkLimitValidator*>(const_cast<QValidator*>(f.edit.validator()));
    v->allowText("abcdefgh");
    f.edit.setText("abcdefgh");
    f.edit.end(false);
    f.edit.insert("ij");
    EXPECT_EQ(f.edit.text(), "abcdefgh");
    f.edit.backspace();
    // The allowed 8 bytes now act as the cap: backspace leaves 7, so only "x" of "xyz" fits.
    f.edit.insert("xyz");
    EXPECT_EQ(f.edit.text(), "abcdefgx");
}
