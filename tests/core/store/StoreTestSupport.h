/*
 * Supplies the store tests with the defaults backends they are run on, each a name and a factory
 * that makes a DefaultsStore for a given file.
 */
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "../../platform/TestSupport.h"
#include "platform/linux/SqliteDefaultsStore.h"
#include "platform/memory/MemoryDefaultsStore.h"

namespace kestrova::test {

// A defaults backend the store's tests run on; `make` may be called for several files.
struct Backend {
    std::string name;
    std::function<std::unique_ptr<DefaultsStore>(const std::filesystem::path& file)> make;
};

// Found by GoogleTest when it prints a parameter, which would otherwise appear as raw bytes.
inline void PrintTo(const Backend& backend, std::ostream* out) {
    *out << backend.name;
}

// The memory backend ignores the path, so only SQLite stores can share contents through a file.
inline std::vector<Backend> backends() {
    return {
        {"memory",
         [](const std::filesystem::path&) -> std::unique_ptr<DefaultsStore> {
             return std::make_unique<MemoryDefaultsStore>();
         }},
        {"sqlite",
         [](const std::filesystem::path& file) -> std::unique_ptr<DefaultsStore> {
             return std::make_unique<SqliteDefaultsStore>(file);
         }},
    };
}

// Becomes part of the test name, so backend names must be unique and purely alphanumeric.
inline std::string backendName(const testing::TestParamInfo<Backend>& info) {
    return info.param.name;
}

}  // namespace kestrova::test
