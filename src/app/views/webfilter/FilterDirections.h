#pragma once

#include <QWidget>
#include <functional>

#include "app/filtercontrol/WebFilterStatus.h"
#include "app/views/webfilter/DirectionsSteps.h"

class QLabel;

namespace kestrova {
class EmberCard;
class EmberGlassButton;
}  // namespace kestrova

namespace kestrova::app {

class StepFigure;
class WarningLine;

// Walks the user through what the web filter needs next: the guidance's lead, one step
// at a time in a card (a header counting the steps, pips, the instruction, its figure,
// its note and its buttons), then the caution. What a step's action does is the
// owner's; the view keeps only the position of the step shown, and goes back to the
// first step when the owner hands it a different guidance. Updates in place.
//
// The offer sheet shows it at base size 12.5, the settings sheet's web card at 11.5.
class FilterDirections : public QWidget {
public:
    using Perform = std::function<void(GuidanceAction)>;

    FilterDirections(Guidance guidance, double size, Perform perform, QWidget* parent = nullptr);

    // The guidance of the status now shown.
    void setGuidance(Guidance guidance);
    const DirectionsSteps& steps() const { return steps_; }
    double size() const { return size_; }

    QLabel* lead() const { return lead_; }
    EmberCard* card() const { return card_; }
    QLabel* header() const { return header_; }
    QWidget* pips() const { return pips_; }
    QLabel* instruction() const { return instruction_; }
    StepFigure* figure() const { return figure_; }
    WarningLine* note() const { return note_; }
    EmberGlassButton* actionButton() const { return action_; }
    EmberGlassButton* nextButton() const { return next_; }
    EmberGlassButton* backButton() const { return back_; }
    WarningLine* caution() const { return caution_; }

private:
    QWidget* buildCard();
    void refresh();

    DirectionsSteps steps_;
    double size_;
    Perform perform_;

    QLabel* lead_ = nullptr;
    EmberCard* card_ = nullptr;
    QLabel* header_ = nullptr;
    QWidget* pips_ = nullptr;
    QLabel* instruction_ = nullptr;
    StepFigure* figure_ = nullptr;
    WarningLine* note_ = nullptr;
    EmberGlassButton* action_ = nullptr;
    EmberGlassButton* next_ = nullptr;
    EmberGlassButton* back_ = nullptr;
    WarningLine* caution_ = nullptr;
};

}  // namespace kestrova::app
