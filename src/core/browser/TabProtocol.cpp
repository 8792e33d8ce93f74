#include "core/browser/TabProtocol.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

namespace kestrova::TabProtocol {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

std::string dump(const ordered_json& document) {
    return document.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

const json* member(const json& body, const char* name) {
    auto found = body.find(name);
    return found == body.end() ? nullptr : &*found;
}

std::optional<std::string> text(const json& body, const char* name, std::size_t maximum) {
    const json* value = member(body, name);
    if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().size() > maximum) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::optional<std::int64_t> number(const json& body, const char* name) {
    const json* value = member(body, name);
    if (value == nullptr || !value->is_number_integer()) {
        return std::nullopt;
    }
    return value->get<std::int64_t>();
}

std::optional<Tabs> tabs(const json& body) {
    const json* windows = member(body, "windows");
    if (windows == nullptr || !windows->is_array() || windows->size() > maxWindows) {
        return std::nullopt;
    }
    Tabs result;
    for (const json& window : *windows) {
        if (!window.is_object()) {
            return std::nullopt;
        }
        auto tab = number(window, "tab");
        auto url = text(window, "url", maxAddressLength);
        const json* focused = member(window, "focused");
        if (!tab || !url || (focused != nullptr && !focused->is_boolean())) {
            return std::nullopt;
        }
        result.windows.push_back({*tab, std::move(*url), focused != nullptr && focused->get<bool>()});
    }
    return result;
}

std::optional<FromBrowser> fromBrowser(const std::string& name, const json& body) {
    if (name == "hello") {
        auto family = text(body, "family", 16);
        auto shield = text(body, "shield", maxAddressLength);
        if (!family || !shield || (*family != "chromium" && *family != "firefox")) {
            return std::nullopt;
        }
        return Hello{*family == "chromium" ? Family::chromium : Family::firefox, *shield};
    }
    if (name == "tabs") {
        if (auto result = tabs(body)) {
            return *result;
        }
        return std::nullopt;
    }
    if (name == "redirected") {
        auto id = number(body, "id");
        const json* ok = member(body, "ok");
        auto error = text(body, "error", maxErrorLength);
        if (!id || ok == nullptr || !ok->is_boolean() || !error) {
            return std::nullopt;
        }
        return Redirected{*id, ok->get<bool>(), *error};
    }
    return std::nullopt;
}

std::optional<ToBrowser> toBrowser(const std::string& name, const json& body) {
    if (name == "sync") {
        return Sync{};
    }
    if (name == "redirect") {
        auto id = number(body, "id");
        auto tab = number(body, "tab");
        auto host = text(body, "host", maxAddressLength);
        auto url = text(body, "url", maxAddressLength);
        if (!id || !tab || !host || !url) {
            return std::nullopt;
        }
        return Redirect{*id, *tab, *host, *url};
    }
    return std::nullopt;
}

// The one named member of a message's document, or none.
std::optional<std::pair<std::string, json>> named(std::string_view text) {
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_object() || value.size() != 1 ||
        !value.begin().value().is_object()) {
        return std::nullopt;
    }
    return std::pair{value.begin().key(), value.begin().value()};
}

}  // namespace

std::string_view familyName(Family family) {
    return family == Family::chromium ? "chromium" : "firefox";
}

std::optional<std::string> socketPath(const char* override, const char* runtimeFolder) {
    if (override != nullptr && *override != '\0') {
        return override;
    }
    if (runtimeFolder != nullptr && *runtimeFolder == '/') {
        return std::string(runtimeFolder) + "/kestrova-browser.sock";
    }
    return std::nullopt;
}

std::string payload(const FromBrowser& message) {
    return dump(std::visit(
        [](const auto& value) -> ordered_json {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Hello>) {
                return {{"hello", {{"family", familyName(value.family)}, {"shield", value.shield}}}};
            } else if constexpr (std::is_same_v<T, Tabs>) {
                ordered_json windows = ordered_json::array();
                for (const FrontTab& tab : value.windows) {
                    ordered_json window = {{"tab", tab.tab}, {"url", tab.url}};
                    if (tab.focused) {
                        window["focused"] = true;
                    }
                    windows.push_back(std::move(window));
                }
                return {{"tabs", {{"windows", windows}}}};
            } else {
                return {{"redirected", {{"id", value.id}, {"ok", value.ok}, {"error", value.error}}}};
            }
        },
        message));
}

std::string payload(const ToBrowser& message) {
    return dump(std::visit(
        [](const auto& value) -> ordered_json {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Sync>) {
                return {{"sync", ordered_json::object()}};
            } else {
                return {{"redirect",
                         {{"id", value.id}, {"tab", value.tab}, {"host", value.host}, {"url", value.url}}}};
            }
        },
        message));
}

std::optional<FromBrowser> decodeFromBrowser(std::string_view text) {
    auto message = named(text);
    return message ? fromBrowser(message->first, message->second) : std::nullopt;
}

std::optional<ToBrowser> decodeToBrowser(std::string_view text) {
    auto message = named(text);
    return message ? toBrowser(message->first, message->second) : std::nullopt;
}

std::optional<std::string> frame(std::string_view body, std::size_t maximum) {
    if (body.empty() || body.size() > maximum || body.size() > UINT32_MAX) {
        return std::nullopt;
    }
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string result(headerSize, '\0');
    std::memcpy(result.data(), &length, headerSize);
    result.append(body);
    return result;
}

FrameDecoder::FrameDecoder(std::size_t maximum) : maximum_(maximum) {}

std::vector<std::string> FrameDecoder::feed(std::string_view bytes) {
    return feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::vector<std::string> FrameDecoder::feed(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> payloads;
    while (!failed_ && !bytes.empty()) {
        if (header_.size() < headerSize) {
            const std::size_t take = std::min(headerSize - header_.size(), bytes.size());
            header_.append(reinterpret_cast<const char*>(bytes.data()), take);
            bytes = bytes.subspan(take);
            if (header_.size() < headerSize) {
                break;
            }
            std::uint32_t length = 0;
            std::memcpy(&length, header_.data(), headerSize);
            expected_ = length;
            if (expected_ == 0 || expected_ > maximum_) {
                failed_ = true;
                header_.clear();
                break;
            }
            body_.reserve(expected_);
        }
        const std::size_t take = std::min(expected_ - body_.size(), bytes.size());
        body_.append(reinterpret_cast<const char*>(bytes.data()), take);
        bytes = bytes.subspan(take);
        if (body_.size() == expected_) {
            payloads.push_back(std::move(body_));
            body_ = {};
            header_.clear();
        }
    }
    return payloads;
}

}  // namespace kestrova::TabProtocol
