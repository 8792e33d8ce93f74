#pragma once

#include <QWidget>
#include <functional>
#include <set>
#include <vector>

#include "app/views/adding/CompanionOffer.h"
#include "core/model/Target.h"
#include "ui/KindTile.h"
#include "ui/SheetFrame.h"

class QAbstractButton;

namespace kestrova {
class ProminentButton;
}

namespace kestrova::app {

class ToggleSwitch;

// Offers a new target's companions, every switch on at first; the prominent button
// hands the chosen ones to `onAdd` in the items' order and closes, the plain one
// below only closes.
class CompanionSheet : public SheetFrame {
public:
    using OnAdd = std::function<void(const std::vector<CompanionItem>& chosen)>;

    // `lookup` gives the items' applications their faces.
    CompanionSheet(Target added, std::vector<CompanionItem> items, OnAdd onAdd,
                   AppLookup lookup = {}, QWidget* parent = nullptr);

    // Switches one item's kind on or off, as its switch does.
    void setChosen(const TargetKind& kind, bool on);
    const std::set<TargetKind>& chosen() const { return chosen_; }

    const std::vector<ToggleSwitch*>& switches() const { return switches_; }
    ProminentButton* addButton() const { return addButton_; }
    QAbstractButton* skipButton() const { return skip_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void confirm();
    void follow();

    Target added_;
    std::vector<CompanionItem> items_;
    OnAdd onAdd_;
    std::set<TargetKind> chosen_;
    std::vector<ToggleSwitch*> switches_;
    ProminentButton* addButton_ = nullptr;
    QAbstractButton* skip_ = nullptr;
};

}  // namespace kestrova::app
