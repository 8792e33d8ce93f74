#pragma once

#include <string>
#include <vector>

#include "app/model/ApplyOutcome.h"
#include "app/model/ProposalResult.h"
#include "foundation/Date.h"
#include "foundation/Uuid.h"
#include "core/model/Rule.h"
#include "core/model/SharedState.h"
#include "core/model/Utility.h"

namespace kestrova::app {

// What the rule editor reads of the central model and the operations it writes
// through; the application's model stands behind it, tests put a recorder there.
class RuleEditorBackend {
public:
    virtual ~RuleEditorBackend() = default;

    virtual const SharedState& state() const = 0;
    // The trusted now.
    virtual Date now() const = 0;

    virtual ProposalResult setUtility(Utility level, const Uuid& id) = 0;
    virtual ProposalResult propose(const Rule& rule, const std::string& nickname,
                                   const Uuid& id) = 0;
    virtual ProposalResult removeTarget(const Uuid& id) = 0;
    virtual ApplyOutcome apply(const Rule& rule, const std::string& nickname, const Uuid& id,
                               const std::vector<Uuid>& others) = 0;
};

}  // namespace kestrova::app
