#pragma once

#include <QWidget>
#include <functional>

#include "core/setup/ImportPlan.h"

class QAbstractButton;

namespace kestrova {
class Calendar;
}

namespace kestrova::app {

// What a setup file would do, for reading only: where it came from, the headline, the
// items by what happens to them and what the file leaves alone.
class ImportReviewList : public QWidget {
public:
    ImportReviewList(const ImportPlan& plan, const Calendar& calendar, QWidget* parent = nullptr);
};

// The review of a setup file: a way back, the list, and "Cancel" beside the button that
// applies the plan. It changes nothing itself: both actions go to its host.
class ImportReview : public QWidget {
public:
    ImportReview(ImportPlan plan, const Calendar& calendar, std::function<void()> onBack,
                 std::function<void()> onApply, QWidget* parent = nullptr);

    const ImportPlan& plan() const { return plan_; }
    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QAbstractButton* applyButton() const { return apply_; }

private:
    ImportPlan plan_;
    QAbstractButton* back_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QAbstractButton* apply_ = nullptr;
};

}  // namespace kestrova::app
