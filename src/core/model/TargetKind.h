#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <utility>

namespace kestrova {

class JsonReader;
using OrderedJson = nlohmann::ordered_json;

// An application, by its identifier (here its desktop-entry id; the case keeps the
// name the stored form uses, "macApp", since setup files and other devices share it),
// or a website by host, which covers the host and all of its subdomains.
class TargetKind {
public:
    enum class Case : std::uint8_t { macApp = 0, host = 1 };

    TargetKind() = default;  // an application with an empty identifier
    static TargetKind macApp(std::string bundleID) { return {Case::macApp, std::move(bundleID)}; }
    static TargetKind host(std::string host) { return {Case::host, std::move(host)}; }

    Case kindCase() const { return case_; }
    bool isMacApp() const { return case_ == Case::macApp; }
    bool isHost() const { return case_ == Case::host; }
    // The application identifier or the host.
    const std::string& text() const { return text_; }

    // {"macApp": {"bundleID": ...}} or {"host": {"_0": ...}}.
    static TargetKind fromJson(const JsonReader& reader);
    OrderedJson toJson() const;

    friend bool operator==(const TargetKind&, const TargetKind&) = default;
    friend auto operator<=>(const TargetKind&, const TargetKind&) = default;

private:
    TargetKind(Case kindCase, std::string text) : case_(kindCase), text_(std::move(text)) {}

    Case case_ = Case::macApp;
    std::string text_;
};

}  // namespace kestrova

template <>
struct std::hash<kestrova::TargetKind> {
    std::size_t operator()(const kestrova::TargetKind& kind) const noexcept {
        return std::size_t(kind.kindCase()) * 31 + std::hash<std::string>{}(kind.text());
    }
};
