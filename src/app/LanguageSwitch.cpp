/*
 * Maps the [PARA] Language value to a Language and back, and switches languages: setLanguage moves
 * the text table's column, and a Qt "qtbase" translator is installed for Chinese and removed for
 * English.
 */
#include "app/LanguageSwitch.h"

#include "document/Settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace fv {

namespace {
constexpr const char* kQtCatalogue = "qtbase";
constexpr const char* kChineseLocale = "zh_CN";

// The one translator of Qt's words, kept loaded once read.
std::unique_ptr<QTranslator>& qtTranslator() {
    static std::unique_ptr<QTranslator> translator;
    return translator;
}
// Tracks whether the translator is installed, so repeated switches neither install it twice nor
// remove one that is not installed.
bool installed = false;
}  // namespace

Language languageOfSetting(int32_t value) {
    return value == kLanguageEnglish ? Language::English : Language::Chinese;
}

int32_t settingOfLanguage(Language language) {
    return language == Language::English ? kLanguageEnglish : kLanguageChinese;
}

void applyLanguage(Language language) {
    setLanguage(language);
    auto& translator = qtTranslator();
    if (language == Language::Chinese && !installed) {
        if (!translator) {
            auto t = std::make_unique<QTranslator>();
            // A failed load leaves the translator empty, so Qt's words stay English and the next
            // switch to Chinese tries again.
            if (t->load(QLocale(QString::fromLatin1(kChineseLocale)), QString::fromLatin1(kQtCatalogue),
                        QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                translator = std::move(t);
        }
        if (translator) installed = QCoreApplication::installTranslator(translator.get());
    } else if (language == Language::English && installed) {
        QCoreApplication::removeTranslator(translator.get());
        installed = false;
    }
}

bool qtTranslationInstalled() { return installed; }

}  // namespace fv
