#pragma once

#include <QAbstractButton>
#include <functional>
#include <set>
#include <vector>

#include "foundation/Calendar.h"
#include "foundation/Uuid.h"
#include "core/model/Config.h"
#include "core/model/Rule.h"
#include "core/model/Target.h"
#include "ui/KindTile.h"
#include "ui/SheetFrame.h"

class QLabel;

namespace kestrova {
class EmberGlassButton;
class Footnote;
class ProminentButton;
}  // namespace kestrova

namespace kestrova::app {

// One candidate: its tile, name and current rule, and a mark while it is ticked. The
// whole row takes the click.
class ApplyRuleRow : public QAbstractButton {
public:
    ApplyRuleRow(const Target& target, const Calendar& calendar, AppLookup lookup = {},
                 QWidget* parent = nullptr);

    const Uuid& id() const { return id_; }
    // Shows the mark without telling the sheet, which already knows.
    void setTicked(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void follow();

    Uuid id_;
    QLabel* mark_;
    QWidget* content_;
};

// Gives the edited rule to other targets: tick them, read what would tighten now, what
// would wait and how long, and what would not change, then confirm. The sheet only hands
// the ticked identifiers, in the candidates' order, to `onApply`.
class ApplyRuleSheet : public SheetFrame {
public:
    using OnApply = std::function<void(const std::vector<Uuid>& ids)>;

    // `config` gives each looser target its own delay; `lookup` the applications' faces.
    ApplyRuleSheet(std::vector<Target> candidates, Rule rule, Config config, Calendar calendar,
                   OnApply onApply, AppLookup lookup = {}, QWidget* parent = nullptr);

    void toggleAll();
    void setTicked(const Uuid& id, bool on);
    const std::set<Uuid>& ticked() const { return ticked_; }

    const std::vector<ApplyRuleRow*>& rows() const { return rows_; }
    EmberGlassButton* toggleButton() const { return toggle_; }
    Footnote* summary() const { return summary_; }
    ProminentButton* applyButton() const { return apply_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void confirm();
    void follow();

    std::vector<Target> candidates_;
    Rule rule_;
    Config config_;
    OnApply onApply_;
    std::set<Uuid> ticked_;
    std::vector<ApplyRuleRow*> rows_;
    EmberGlassButton* toggle_ = nullptr;
    QWidget* summaryHolder_ = nullptr;
    Footnote* summary_ = nullptr;
    ProminentButton* apply_ = nullptr;
};

}  // namespace kestrova::app
