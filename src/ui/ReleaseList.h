#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "core/notes/ReleaseListRows.h"
#include "core/notes/ReleaseNotes.h"

namespace kestrova {

// The release notes as a column of cards, one per release under a line with its
// version and day. It shows what it is given, in that order; it sets no width and
// does not scroll: the page around it does both.
class ReleaseList : public QWidget {
public:
    ReleaseList(const std::vector<ReleaseNotes::Release>& releases,
                const std::optional<Version>& current, ReleaseNotes::Platform platform,
                QWidget* parent = nullptr);

    const std::vector<ReleaseListRows::Card>& cards() const { return cards_; }

private:
    std::vector<ReleaseListRows::Card> cards_;
};

}  // namespace kestrova
