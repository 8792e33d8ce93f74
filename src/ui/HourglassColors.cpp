/*
 * Turns the enums of HourglassState into colours and gradient stops. The glass's fill and outline
 * share one row of base colour and alphas, while caps, sand tones and glows have their own
 * switches. Nothing is stored, so a result depends on the argument alone, and each switch is
 * followed by a return that covers a value outside the enumerators.
 */
#include "ui/HourglassColors.h"

#include "ui/Ember.h"

namespace kestrova::HourglassColors {

namespace {

using Glass = HourglassState::Glass;
using Tone = HourglassState::Tone;

// Alphas laid over `base`: one for the fill and three for the outline at stops 0, 0.5 and 1, so
// cream's outline goes 0.6, 0.14, 0.45, faintest in the middle.
struct GlassRow {
    QColor base;
    double fill;
    double stroke[3];
};

GlassRow row(Glass glass) {
    switch (glass) {
        case Glass::cream:
            return {Qt::white, 0.07, {0.6, 0.14, 0.45}};
        case Glass::amber:
            return {Ember::amber(), 0.12, {0.95, 0.35, 0.8}};
        case Glass::dim:
            return {Qt::white, 0.045, {0.38, 0.1, 0.3}};
        case Glass::grey:
            return {Qt::white, 0.035, {0.3, 0.1, 0.24}};
        case Glass::pending:
            return {Ember::pending(), 0.03, {0.95, 0.55, 0.9}};
        case Glass::ink:
            return {Qt::black, 0.05, {0.8, 0.45, 0.7}};
    }
    return {Qt::white, 0.07, {0.6, 0.14, 0.45}};
}

// Replaces the alpha the colour came with rather than multiplying it.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

}  // namespace

QColor fill(Glass glass) {
    const GlassRow r = row(glass);
    return withAlpha(r.base, r.fill);
}

QGradientStops strokeStops(Glass glass) {
    const GlassRow r = row(glass);
    return {{0, withAlpha(r.base, r.stroke[0])},
            {0.5, withAlpha(r.base, r.stroke[1])},
            {1, withAlpha(r.base, r.stroke[2])}};
}

QGradientStops stops(Tone tone) {
    switch (tone) {
        case Tone::sand:
            return Ember::sandStops();
        case Tone::amber:
            // Two equal stops keep the last 40 percent flat amber.
            return {{0, Ember::sandLight()}, {0.6, Ember::amber()}, {1, Ember::amber()}};
        case Tone::ember:
            return {{0, Ember::ember()}, {0.5, Ember::ember()}, {1, QColor(0x9C, 0x35, 0x24)}};
        case Tone::grey:
            return {{0, QColor(0x8B, 0x84, 0x7A)},
                    {0.6, QColor(0x6A, 0x63, 0x5B)},
                    {1, QColor(0x4E, 0x48, 0x41)}};
    }
    return Ember::sandStops();
}

QColor glow(HourglassState::Glow glow) {
    switch (glow) {
        case HourglassState::Glow::ember:
            return Ember::ember();
        case HourglassState::Glow::amber:
            return Ember::amber();
        case HourglassState::Glow::moss:
            return Ember::moss();
    }
    return Ember::amber();
}

// Ink takes its cap from the ground colour, the others from cream at alphas that drop from 0.92 to
// 0.35 for pending.
QColor cap(Glass glass) {
    switch (glass) {
        case Glass::ink:
            return withAlpha(Ember::ground(), 0.85);
        case Glass::cream:
        case Glass::amber:
            return withAlpha(Ember::cream(), 0.92);
        case Glass::dim:
        case Glass::grey:
            return withAlpha(Ember::cream(), 0.55);
        case Glass::pending:
            return withAlpha(Ember::cream(), 0.35);
    }
    return withAlpha(Ember::cream(), 0.92);
}

}  // namespace kestrova::HourglassColors
