#pragma once

#include <QString>
#include <optional>

#include "core/kit/AddChoice.h"
#include "core/model/Half.h"
#include "foundation/Uuid.h"

namespace kestrova::app {

// The window the lists sit in, as far as they reach into it: the filter they show
// through, the selection they mark, and the ways from a row to a rule or an add.
class ListHost {
public:
    virtual ~ListHost() = default;

    virtual const QString& filter() const = 0;
    virtual const std::optional<Uuid>& selection() const = 0;
    virtual void select(std::optional<Uuid> id) = 0;
    virtual void showHalf(Half half) = 0;
    virtual void pick(AddChoice choice, Half destination) = 0;

protected:
    ListHost() = default;
    ListHost(const ListHost&) = default;
    ListHost& operator=(const ListHost&) = default;
};

}  // namespace kestrova::app
