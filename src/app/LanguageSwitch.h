#pragma once
// The language of the program's texts: the text table's column and Qt's own words on its
// dialogs (the "qtbase" translation, installed while Chinese is shown).

#include "document/TextTable.h"

#include <cstdint>

namespace fv {

// The language a [PARA] Language value names: 1 English, anything else Chinese.
Language languageOfSetting(int32_t value);
int32_t settingOfLanguage(Language language);

// Shows the program's texts and Qt's in `language` from now on. Qt's Chinese translation
// is taken from Qt's translations folder; without it Qt's words stay in English.
void applyLanguage(Language language);
// Whether Qt's Chinese translation is installed (for tests).
bool qtTranslationInstalled();

}  // namespace fv
