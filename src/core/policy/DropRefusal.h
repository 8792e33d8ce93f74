#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrova::Policy {

// Why a drop by hand is refused, with the text the user sees.
class DropRefusal {
public:
    enum Value : std::uint8_t { alreadyAnchored, nothingChosen, noLinkedPhone, noCloud };

    // What the drop found; each true one is a reason to refuse.
    struct Findings {
        bool nothingChosen = false;
        bool noCloud = false;
        bool noLinkedPhone = false;
        bool alreadyAnchored = false;
    };

    // The reasons in the order a drop tests them.
    static constexpr std::array<Value, 4> testOrder{nothingChosen, noCloud, noLinkedPhone,
                                                    alreadyAnchored};

    constexpr DropRefusal(Value value) : value_(value) {}  // NOLINT: implicit by design

    // The first reason, in test order, that the findings hold; none when the drop may go.
    static std::optional<DropRefusal> first(const Findings& findings);

    constexpr Value value() const { return value_; }
    std::string_view message() const;

    friend constexpr bool operator==(DropRefusal, DropRefusal) = default;

private:
    Value value_;
};

}  // namespace kestrova::Policy
