/*
 * Passes the rule editor's reads and writes straight on to the application's model, adding no
 * checks and keeping no copy, so each read gives the model's state at that moment and each result
 * is the model's own.
 */
#pragma once

#include "app/model/AppModel.h"
#include "app/views/editor/RuleEditorBackend.h"

namespace kestrova::app {

// The rule editor's reads and writes, through the application's model.
class ModelEditorBackend final : public RuleEditorBackend {
public:
    explicit ModelEditorBackend(AppModel& model) : model_(model) {}

    const SharedState& state() const override { return model_.state(); }
    Date now() const override { return model_.now(); }
    ProposalResult setUtility(Utility level, const Uuid& id) override {
        return model_.setUtility(level, id);
    }
    ProposalResult propose(const Rule& rule, const std::string& nickname, const Uuid& id) override {
        return model_.propose(rule, nickname, id);
    }
    ProposalResult removeTarget(const Uuid& id) override { return model_.removeTarget(id); }
    ApplyOutcome apply(const Rule& rule, const std::string& nickname, const Uuid& id,
                       const std::vector<Uuid>& others) override {
        return model_.apply(rule, nickname, id, others);
    }

private:
    // Held by reference and not owned, so the model has to outlive this backend.
    AppModel& model_;
};

}  // namespace kestrova::app
