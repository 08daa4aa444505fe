/*
 * Shows the program's message boxes and its file and folder dialogs through Qt widgets, converting
 * between UTF-8 std strings and QString at each boundary. Message boxes map a PromptButtons set
 * onto Qt standard buttons, relabel those buttons from the program's texts, and map the button
 * exec() returns back onto a PromptAnswer. The open and save dialogs get their filter string from
 * filterText and their labels from setDialogLabels. When a factory is set it builds the open
 * dialog, which is then owned and deleted here like one built with new.
 */
#include "platform/QtPrompts.h"

#include "document/TextTable.h"

#include <QFileDialog>
#include <QAbstractButton>
#include <QMessageBox>
#include <memory>

namespace fv {

// The size is passed explicitly, so a view that is not NUL-terminated converts only its own bytes.
QString toQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
std::string toStdString(const QString& s) { return s.toUtf8().toStdString(); }

// Builds Qt's filter string, one "description (pattern)" entry per filter joined by ";;". For
// example, {"Text", "*.txt"} gives "Text (*.txt)", and an empty vector gives an empty string.
QString filterText(const std::vector<FileFilter>& filters) {
    QStringList parts;
    for (const auto& f : filters) {
        // A description that already ends in its pattern ("BellCore File(*.sor)") shows as it is.
        const QString description = toQString(f.description), pattern = toQString(f.pattern);
        parts << (description.endsWith("(" + pattern + ")") ? description : description + " (" + pattern + ")");
    }
    return parts.join(";;");
}

namespace {

// The platform's own words on its dialogs, in the language of the program's texts.
void setButtonTexts(QMessageBox& box) {
    // One table serves every button set: button() returns null for a standard button the box
    // lacks, and such buttons are skipped.
    const std::pair<QMessageBox::StandardButton, TextId> texts[] = {
        {QMessageBox::Ok, 73}, {QMessageBox::Cancel, kTextDialogCancel}, {QMessageBox::Yes, kTextYes}, {QMessageBox::No, kTextNo}};
    for (const auto& [which, text] : texts)
        if (QAbstractButton* b = box.button(which)) b->setText(QString::fromUtf8(textOf(text)));
}

// Save dialogs get the save-in, save-as-type and save wording, open dialogs the look-in,
// files-of-type and open wording; both share the file-name and cancel texts.
void setDialogLabels(QFileDialog& dlg, bool save) {
    auto text = [](TextId id) { return QString::fromUtf8(textOf(id)); };
    dlg.setLabelText(QFileDialog::LookIn, text(save ? kTextSaveIn : kTextLookIn));
    dlg.setLabelText(QFileDialog::FileName, text(kTextFileName));
    dlg.setLabelText(QFileDialog::FileType, text(save ? kTextSaveAsType : kTextFilesOfType));
    dlg.setLabelText(QFileDialog::Accept, text(save ? kTextSaveButton : kTextOpenButton));
    dlg.setLabelText(QFileDialog::Reject, text(kTextDialogCancel));
}

}  // namespace

// A lone OK gets the Information icon and every other set the Question icon.
PromptAnswer QtPrompts::message(std::string_view text, std::string_view caption, PromptButtons buttons) {
    // Ok stays as the fallback if buttons holds none of the four cases below.
    QMessageBox::StandardButtons b = QMessageBox::Ok;
    switch (buttons) {
        case PromptButtons::Ok: b = QMessageBox::Ok; break;
        case PromptButtons::OkCancel: b = QMessageBox::Ok | QMessageBox::Cancel; break;
        case PromptButtons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
        case PromptButtons::YesNoCancel: b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    QMessageBox box(buttons == PromptButtons::Ok ? QMessageBox::Information : QMessageBox::Question,
                    toQString(caption), toQString(text), b, parent_);
    setButtonTexts(box);
    // exec() returns the StandardButton value that closed the box.
    switch (box.exec()) {
        case QMessageBox::Yes: return PromptAnswer::Yes;
        case QMessageBox::No: return PromptAnswer::No;
        case QMessageBox::Cancel: return PromptAnswer::Cancel;
        default: return buttons == PromptButtons::Ok ? PromptAnswer::Ok
                        : buttons == PromptButtons::OkCancel ? PromptAnswer::Cancel  // closed by its title bar
                                                             : (box.clickedButton() ? PromptAnswer::Ok : PromptAnswer::Cancel);
    }
}

// The unique_ptr owns the dialog from either source, so it is deleted on every return path. An
// empty caption takes a default title from the program's texts. Only existing files can be picked,
// one or several. Cancelling yields an empty vector; otherwise the selected paths come back in
// UTF-8.
std::vector<std::string> QtPrompts::chooseOpenFiles(std::string_view caption, const std::vector<FileFilter>& filters,
                                                    bool multiple) {
    std::unique_ptr<QFileDialog> dlg(openDialogFactory_ ? openDialogFactory_(parent_) : new QFileDialog(parent_));
    dlg->setWindowTitle(caption.empty() ? QString::fromUtf8(textOf(52)) : toQString(caption));
    dlg->setNameFilter(filterText(filters));
    dlg->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dlg->setAcceptMode(QFileDialog::AcceptOpen);
    setDialogLabels(*dlg, false);
    std::vector<std::string> out;
    if (dlg->exec() != QDialog::Accepted) return out;
    for (const QString& f : dlg->selectedFiles()) out.push_back(toStdString(f));
    return out;
}

std::string QtPrompts::chooseSavePath(std::string_view caption, std::string_view initialName,
                                      const std::vector<FileFilter>& filters) {
    QFileDialog dlg(parent_, toQString(caption), toQString(initialName), filterText(filters));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    setDialogLabels(dlg, true);
    // The overwrite question comes from the program, on the name with its extension.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    // An empty string means the dialog was cancelled or nothing was selected; otherwise the first
    // selected path is returned.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
    return toStdString(dlg.selectedFiles().front());
}

// Qt's static dialog is used, so none of the relabelling above applies. A cancel returns an empty
// QString and so an empty path.
std::string QtPrompts::chooseFolder(std::string_view caption) {
    return toStdString(QFileDialog::getExistingDirectory(parent_, toQString(caption)));
}

}  // namespace fv
