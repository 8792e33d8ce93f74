#pragma once

#include <QWidget>
#include <vector>

#include "app/views/guide/GuideRows.h"

class QVBoxLayout;
class QVariantAnimation;

namespace kestrova {
class Footnote;
}

namespace kestrova::app {

class AppModel;
class GuideStepRow;
class HelpText;

// The checklist of one half's set-up: numbered steps in one card, the live step
// highlighted with the caller's action under it and its footnote under the card.
// It keeps no state: setGuide() with the model's guide on every change.
class GuideCard : public QWidget {
    Q_OBJECT

public:
    // The card takes `action` over and shows it under the live step's row.
    GuideCard(const HalfGuide& guide, QWidget* action, QWidget* parent = nullptr);

    // Updates in place when the steps are the same ones, so the action keeps focus.
    void setGuide(const HalfGuide& guide);

    const GuideCardContent& content() const { return content_; }
    QWidget* action() const { return action_; }
    std::vector<GuideStepRow*> rows() const { return rows_; }
    // The footnote on show, or none.
    Footnote* footnote() const { return footnote_; }

private:
    void build();
    void placeAction();
    void placeFootnote();

    GuideCardContent content_;
    QWidget* action_;
    QVBoxLayout* layout_;
    QWidget* card_;
    QVBoxLayout* cardLayout_;
    std::vector<GuideStepRow*> rows_;
    QWidget* footnoteHolder_;
    Footnote* footnote_ = nullptr;
};

// The guide of `half` as the model's state has it now.
HalfGuide guideFor(Half half, const AppModel& model);
// Keeps the card on the model's guide of `half`: a change of the state, of the
// finished guides or of the key redraws it in place.
void followModel(GuideCard& card, const AppModel& model, Half half);

// One step's row, private to the card.
class GuideStepRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int fadeMilliseconds = 300;

    explicit GuideStepRow(const GuideStepRowContent& content, QWidget* parent = nullptr);

    void setContent(const GuideStepRowContent& content);
    const GuideStepRowContent& content() const { return content_; }
    // Puts the action under the detail (or takes it away with nullptr).
    void setAction(QWidget* action);
    // The row's opacity now; a change of live step fades it unless motion is reduced.
    double opacity() const { return opacity_; }

private:
    class Marker;

    void applyOpacity(double opacity);

    QVariantAnimation* fade_;
    double opacity_ = 1;
    bool shown_ = false;

    GuideStepRowContent content_;
    Marker* marker_;
    HelpText* title_;
    HelpText* detail_;
    QVBoxLayout* column_;
    QWidget* action_ = nullptr;
};

}  // namespace kestrova::app
