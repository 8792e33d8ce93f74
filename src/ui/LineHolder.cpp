/*
 * Wraps a label that is placed by hand, and stands in for it in the parent's layout by answering
 * the size questions from the label. hold() comes first and records the label's height; follow()
 * then measures it again at the current width and asks for a new layout only when that height
 * differs.
 */
#include "ui/LineHolder.h"

namespace kestrova {

LineHolder::LineHolder(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LineHolder::hold(QLabel* line) {
    line_ = line;
    line_->setGeometry(rect());
    laidOutHeight_ = lineHeight(width());
    updateGeometry();
}

bool LineHolder::follow() {
    const int height = lineHeight(width());
    if (height == laidOutHeight_) {
        return false;
    }
    laidOutHeight_ = height;
    updateGeometry();
    return true;
}

int LineHolder::lineHeight(int width) const {
    // A line that does not wrap is as tall as its font makes it, whatever the width.
    return line_->hasHeightForWidth() ? line_->heightForWidth(width) : line_->sizeHint().height();
}

bool LineHolder::hasHeightForWidth() const {
    return line_ != nullptr && line_->hasHeightForWidth();
}

int LineHolder::heightForWidth(int width) const {
    return line_ != nullptr ? lineHeight(width) : -1;
}

QSize LineHolder::sizeHint() const {
    return line_ != nullptr ? line_->sizeHint() : QSize();
}

QSize LineHolder::minimumSizeHint() const {
    // No minimum width, so a long line cannot push the parent wider.
    return line_ != nullptr ? QSize(0, lineHeight(width())) : QSize();
}

void LineHolder::resizeEvent(QResizeEvent*) {
    if (line_ != nullptr) {
        line_->setGeometry(rect());
    }
}

}  // namespace kestrova
