#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace kestrova::test {

// The start of an x86-64 ELF program: its header and `count` loadable code segments of
// `segment` bytes each.
inline std::string programHeaders(std::uint16_t count, std::uint64_t segment) {
    Elf64_Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    header.e_ident[EI_CLASS] = ELFCLASS64;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_EXEC;
    header.e_machine = EM_X86_64;
    header.e_phoff = sizeof header;
    header.e_ehsize = sizeof header;
    header.e_phentsize = sizeof(Elf64_Phdr);
    header.e_phnum = count;
    std::string bytes(sizeof header + count * sizeof(Elf64_Phdr), '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    for (std::uint16_t n = 0; n < count; ++n) {
        Elf64_Phdr code{};
        code.p_type = PT_LOAD;
        code.p_flags = PF_R | PF_X;
        code.p_filesz = code.p_memsz = segment;
        std::memcpy(bytes.data() + sizeof header + n * sizeof code, &code, sizeof code);
    }
    return bytes;
}

// An ELF program of `count` code segments of `segment` bytes each, the whole a sparse file
// of `size` bytes: what a user makes in one command to hold a reader. False where the file
// system takes no file that large.
inline bool sparseProgram(const std::filesystem::path& path, std::uint16_t count, std::uint64_t segment,
                          std::uint64_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << programHeaders(count, segment);
    std::error_code error;
    std::filesystem::resize_file(path, size, error);
    return !error;
}

// An ELF program whose one code segment is the whole sparse file of `size` bytes.
inline bool sparseProgram(const std::filesystem::path& path, std::uint64_t size) {
    return sparseProgram(path, 1, size, size);
}

}  // namespace kestrova::test
