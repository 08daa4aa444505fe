#pragma once
// Limits a line edit to a number of GBK bytes, the unit the trace file's fields count in
// (QLineEdit::maxLength counts UTF-16 units). Characters without a GBK form are refused; a
// paste longer than the room left keeps its first characters up to the limit.

#include <QValidator>

namespace fv {

class GbkLimitValidator : public QValidator {
    Q_OBJECT
public:
    GbkLimitValidator(int limitBytes, QObject* parent = nullptr);
    State validate(QString& input, int& pos) const override;
    int limit() const { return limit_; }
    // A text put into the edit by the program that is already longer than the limit (a file
    // may carry one) stays; the user may shorten it but never make it longer.
    void allowText(const QString& text);

private:
    int limit_;
    long allowance_ = 0;
    mutable QString accepted_;  // the edit's text as last accepted, to tell what a paste inserted
};

}  // namespace fv
