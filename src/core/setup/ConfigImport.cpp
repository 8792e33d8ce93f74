/*
 * Turns the bytes of a setup file into a ConfigExport, or throws a Refusal that says why not.
 * readFile() fetches the bytes through the FileSource port and hands them to read(), which checks
 * size, decoding, version, platform and target count in that order and returns the file only when
 * each check passes. No state is kept between calls. A Refusal holds one case with its payload;
 * message() turns it into full sentences and description() into a short tag.
 */
#include "core/setup/ConfigImport.h"

#include <algorithm>

#include "foundation/Json.h"
#include "ports/FileSource.h"

namespace kestrova::ConfigImport {

namespace {

// Merges several lambdas into one callable, so that std::visit picks the lambda whose parameter
// matches the case held. A case without a lambda does not compile. The lambdas of one visit must
// share a return type, which is why plain literals are wrapped in std::string below.
template <typename... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};

Refusal refusal(auto value) {
    return Refusal{std::move(value)};
}

// The version of a file that did not decode, when it says one.
std::optional<std::int64_t> peekVersion(std::string_view bytes) {
    try {
        const JsonDocument document = JsonDocument::parse(bytes);
        const JsonReader reader(document);
        const auto version = reader.optional("version");
        return version ? std::optional(version->integer()) : std::nullopt;
    } catch (const DecodingError&) {
        // A second decoding failure must end here: otherwise it would leave decodeOrRefuse() as a
        // DecodingError, where the caller expects a Refusal.
        return std::nullopt;
    }
}

ConfigExport decodeOrRefuse(std::string_view bytes) {
    try {
        const JsonDocument document = JsonDocument::parse(bytes);
        return ConfigExport::fromJson(JsonReader(document));
    } catch (const DecodingError&) {
        // A newer format may differ so much that fromJson() fails, so the version is looked up on
        // its own before the file is called unreadable. With versionRead at 1, a file that fails
        // to decode but says 2 becomes FromTheFuture{2}; one that says 1, or nothing, becomes
        // Unreadable.
        const auto version = peekVersion(bytes);
        if (version && *version > versionRead) {
            throw refusal(Refusal::FromTheFuture{*version});
        }
        throw refusal(Refusal::Unreadable{});
    }
}

}  // namespace

std::string Refusal::message() const {
    return std::visit(
        Overloaded{
            [](const CouldNotOpen& c) {
                return "Kestrova could not open that file: " + c.description;
            },
            [](const TooBig& c) {
                return "That file is " + std::to_string(c.bytes) +
                       " bytes. A Kestrova setup is a few kilobytes, so this is not one.";
            },
            [](const TooMany& c) {
                // Of 501 targets, 0 websites give "501 apps", 501 give "501 websites" and 20 give
                // "501 apps and websites".
                const char* noun = c.websites == 0           ? " apps"
                                   : c.websites == c.targets ? " websites"
                                                             : " apps and websites";
                return "That file lists " + std::to_string(c.targets) + noun +
                       ". Kestrova has never written one with more than " +
                       std::to_string(mostTargets) + ", so this is not a setup it made.";
            },
            [](const FromTheFuture& c) {
                return "This file was written by a newer Kestrova \u2014 it is version " +
                       std::to_string(c.version) + ", and this Kestrova reads version " +
                       std::to_string(versionRead) +
                       ". Update Kestrova and open it again. Reading half of a file is worse "
                       "than not reading it.";
            },
            [](const WrongPlatform&) {
                return std::string(
                    "This setup came from an iPhone. Screen Time names an app with a token that "
                    "means nothing off the phone that issued it, so there is nothing in this "
                    "file for a computer to look up. Export from the computer you want to copy.");
            },
            [](const Unreadable&) {
                return std::string(
                    "This is not a Kestrova setup file, or it has been edited into something "
                    "Kestrova cannot read.");
            },
        },
        value);
}

std::string Refusal::description() const {
    return std::visit(
        Overloaded{
            [](const CouldNotOpen& c) { return "couldNotOpen(" + c.description + ")"; },
            [](const TooBig& c) { return "tooBig(bytes: " + std::to_string(c.bytes) + ")"; },
            [](const TooMany& c) { return "tooMany(targets: " + std::to_string(c.targets) + ")"; },
            [](const FromTheFuture& c) {
                return "fromTheFuture(version: " + std::to_string(c.version) + ")";
            },
            [](const WrongPlatform& c) { return "wrongPlatform(" + rawValue(c.platform) + ")"; },
            [](const Unreadable&) { return std::string("unreadable"); },
        },
        value);
}

ConfigExport read(std::string_view bytes) {
    // Comes before parsing, so the JSON parser is not given more than the limit. The limit itself
    // is allowed: 1000000 bytes pass, 1000001 are refused.
    if (std::int64_t(bytes.size()) > largestFileBytes) {
        throw refusal(Refusal::TooBig{std::int64_t(bytes.size())});
    }
    auto file = decodeOrRefuse(bytes);
    // decodeOrRefuse() looks at the version only when decoding fails; a newer file that still
    // decodes is stopped here.
    if (file.version > versionRead) {
        throw refusal(Refusal::FromTheFuture{file.version});
    }
    if (file.platform != ConfigExport::Platform::mac) {
        throw refusal(Refusal::WrongPlatform{file.platform});
    }
    if (std::int64_t(file.targets.size()) > mostTargets) {
        // Counted only once the file is refused, because only the noun in message() needs it.
        const auto websites = std::count_if(file.targets.begin(), file.targets.end(),
                                            [](const ExportedTarget& target) {
                                                return target.kind == ExportedTarget::Kind::website;
                                            });
        throw refusal(Refusal::TooMany{std::int64_t(file.targets.size()), std::int64_t(websites)});
    }
    return file;
}

ConfigExport readFile(const FileSource& files, const std::string& path) {
    const auto contents = files.read(path, largestFileBytes);
    // Here the port returns a size instead of contents, so the refusal is built without read().
    // The size check in read() still serves callers that pass bytes directly.
    if (const auto* tooLong = std::get_if<FileContents::TooLong>(&contents.value)) {
        throw refusal(Refusal::TooBig{tooLong->size});
    }
    if (const auto* failure = std::get_if<FileContents::Failed>(&contents.value)) {
        throw refusal(Refusal::CouldNotOpen{failure->description});
    }
    // The other two outcomes have left by now. A further alternative in FileContents would need
    // its own branch above, or std::get would throw std::bad_variant_access instead of a Refusal.
    return read(std::get<FileContents::Bytes>(contents.value).data);
}

}  // namespace kestrova::ConfigImport
