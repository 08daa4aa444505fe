#include "sorfile/qt/GbkLimitValidator.h"

#include "document/GbkText.h"

#include <algorithm>

namespace fv {
namespace {

long gbkLengthOf(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return gbkByteLength(std::string_view(utf8.constData(), size_t(utf8.size())));
}

}  // namespace

GbkLimitValidator::GbkLimitValidator(int limitBytes, QObject* parent)
    : QValidator(parent), limit_(limitBytes), allowance_(limitBytes) {}

QValidator::State GbkLimitValidator::validate(QString& input, int&) const {
    const long n = gbkLengthOf(input);
    return n >= 0 && n <= allowance_ ? Acceptable : Invalid;
}

void GbkLimitValidator::allowText(const QString& text) {
    allowance_ = std::max<long>(limit_, gbkLengthOf(text));
}

}  // namespace fv
