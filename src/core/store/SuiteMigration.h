#pragma once

#include "ports/DefaultsStore.h"

namespace kestrova::SuiteMigration {

// Carries an older store kept in the process's own defaults into the shared suite,
// once: only when the suite has no state document and `standard` has one. Copies the
// keys that are present, leaves `standard` as it is, and sets the migration flag.
// Returns whether it copied.
bool run(DefaultsStore& suite, const DefaultsStore& standard);

}  // namespace kestrova::SuiteMigration
