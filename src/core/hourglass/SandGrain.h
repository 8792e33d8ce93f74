#pragma once

namespace kestrova {

// One grain of the falling stream or of a splash, in design units.
struct SandGrain {
    double x = 0;
    double y = 0;
    double radius = 0;
    // Length of the motion streak, in proportion to speed; 0 for a splash grain.
    double stretch = 0;
    double alpha = 0;

    friend bool operator==(const SandGrain&, const SandGrain&) = default;
};

}  // namespace kestrova
