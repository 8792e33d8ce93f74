#pragma once

#include <string>
#include <variant>

#include "foundation/Uuid.h"
#include "core/model/TargetKind.h"
#include "core/setup/ConfigExport.h"

namespace kestrova {

// What one entry of a setup file means here.
struct ImportResolution {
    struct Existing {
        Uuid id;
        friend bool operator==(const Existing&, const Existing&) = default;
    };
    struct Create {
        TargetKind kind;
        friend bool operator==(const Create&, const Create&) = default;
    };
    struct Skipped {
        std::string reason;
        friend bool operator==(const Skipped&, const Skipped&) = default;
    };

    std::variant<Existing, Create, Skipped> value;

    static ImportResolution existing(Uuid id) { return {Existing{id}}; }
    static ImportResolution create(TargetKind kind) { return {Create{std::move(kind)}}; }
    static ImportResolution skipped(std::string reason) { return {Skipped{std::move(reason)}}; }

    template <typename Case>
    const Case* as() const {
        return std::get_if<Case>(&value);
    }

    friend bool operator==(const ImportResolution&, const ImportResolution&) = default;
};

// One entry of the file, unchanged, with its resolution.
struct ImportMatch {
    ExportedTarget exported;
    ImportResolution resolution;

    // The nickname, name or identifier as written, else "This app" and the like.
    std::string name() const;

    friend bool operator==(const ImportMatch&, const ImportMatch&) = default;
};

}  // namespace kestrova
