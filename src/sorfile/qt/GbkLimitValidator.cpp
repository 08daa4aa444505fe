#include "sorfile/qt/GbkLimitValidator.h"

#include "document/GbkText.h"

#include <algorithm>

namespace fv {

GbkLimitValidator::GbkLimitValidator(int limitBytes, QObject* parent)
    : QValidator(parent), limit_(limitBytes), allowance_(limitBytes) {}

QValidator::State GbkLimitValidator::validate(QString& input, int&) const {
    const QByteArray utf8 = input.toUtf8();
    const long n = gbkByteLength(std::string_view(utf8.constData(), size_t(utf8.size())));
    return n >= 0 && n <= allowance_ ? Acceptable : Invalid;
}

void GbkLimitValidator::allowText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    allowance_ = std::max<long>(limit_, gbkByteLength(std::string_view(utf8.constData(), size_t(utf8.size()))));
}

}  // namespace fv
