#include "sorfile/qt/GbkLimitValidator.h"

#include "document/GbkText.h"

#include <algorithm>

namespace fv {
namespace {

long gbkLengthOf(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return gbkByteLength(std::string_view(utf8.constData(), size_t(utf8.size())));
}

// The longest leading part of `text` that fits in `bytes` GBK bytes.
QString gbkFit(const QString& text, long bytes) {
    if (bytes <= 0) return {};
    const QByteArray utf8 = text.toUtf8();
    const std::string_view fit = gbkPrefix(std::string_view(utf8.constData(), size_t(utf8.size())), size_t(bytes));
    return QString::fromUtf8(fit.data(), qsizetype(fit.size()));
}

}  // namespace

GbkLimitValidator::GbkLimitValidator(int limitBytes, QObject* parent)
    : QValidator(parent), limit_(limitBytes), allowance_(limitBytes) {}

QValidator::State GbkLimitValidator::validate(QString& input, int& pos) const {
    const long n = gbkLengthOf(input);
    if (n >= 0 && n <= allowance_) {
        accepted_ = input;
        return Acceptable;
    }
    // Too long: a paste keeps as much of what was inserted as fits, rather than nothing. The
    // inserted part lies before the cursor, between the text that was there before and after.
    const qsizetype added = input.size() - accepted_.size();
    const qsizetype at = pos - added;
    if (added > 0 && at >= 0 && input.left(at) == accepted_.left(at) && input.mid(pos) == accepted_.mid(at)) {
        const QString before = input.left(at), after = input.mid(pos);
        const long room = allowance_ - gbkLengthOf(before) - gbkLengthOf(after);
        const QString kept = gbkFit(input.mid(at, added), room);
        input = before + kept + after;
        pos = int(before.size() + kept.size());
    } else {
        input = gbkFit(input, allowance_);
        pos = std::min(pos, int(input.size()));
    }
    accepted_ = input;
    return Acceptable;
}

void GbkLimitValidator::allowText(const QString& text) {
    allowance_ = std::max<long>(limit_, gbkLengthOf(text));
    accepted_ = text;
}

}  // namespace fv
