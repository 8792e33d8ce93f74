/*
 * Plays the daemon side of the raw FUSE protocol in a background thread, with no FUSE library. The
 * constructor loads the program into memory, opens the device, mounts, and starts the thread;
 * serve() reads one request at a time and answer() writes its reply to the same descriptor. The
 * test's own thread steers that loop through two atomic flags, while the contents, the name and
 * the descriptor stay unchanged as long as the loop runs. Callers check mounted() before using
 * program(), as a failed setup throws nothing for a refused mount.
 */
#pragma once

#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrova::test {

// A FUSE file system holding one program, a copy of `from`, that answers until it is
// frozen and nothing after, as one whose daemon stopped: programs started from it run on
// from what they read, and whatever looks at its files since waits until it is cut.
// Mounting it takes the right to mount.
class FreezingMount {
public:
    FreezingMount(std::filesystem::path at, const std::filesystem::path& from, std::string name)
        : at_(std::move(at)), name_(std::move(name)) {
        std::ifstream source(from, std::ios::binary);
        content_.assign(std::istreambuf_iterator<char>(source), std::istreambuf_iterator<char>());
        std::filesystem::create_directories(at_);
        // Close-on-exec keeps programs started by the test from inheriting the device; a copy held
        // there would keep the connection alive after cut() closes this one.
        fd_ = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fd_ < 0 || content_.empty())
            return;
        // The descriptor number ties the mount to the device opened above, and rootmode is octal
        // for a directory, matching the S_IFDIR that attributes() gives the root.
        const auto options = "fd=" + std::to_string(fd_) + ",rootmode=40000,user_id=" +
                             std::to_string(::getuid()) + ",group_id=" + std::to_string(::getgid());
        if (::mount("kestrova-test", at_.c_str(), "fuse", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        mounted_ = true;
        // Started last, so the thread finds every field it reads already set. The kernel's first
        // request simply waits in the device until then.
        server_ = std::thread([this] { serve(); });
    }
    ~FreezingMount() { cut(); }
    FreezingMount(const FreezingMount&) = delete;
    FreezingMount& operator=(const FreezingMount&) = delete;

    bool mounted() const { return mounted_; }
    std::filesystem::path program() const { return at_ / name_; }

    // Nothing is answered from now on.
    void freeze() { frozen_ = true; }

    // Every request waiting fails.
    void cut() {
        // Makes a second call harmless: the destructor calls this again after a test has cut the
        // mount itself.
        if (!mounted_)
            return;
        mounted_ = false;
        frozen_ = true;
        stop_ = true;
        // The thread must end before the descriptor closes, since it polls and reads it. Closing
        // then ends the connection, which makes the kernel fail the waiting requests, and the lazy
        // unmount works even while a program still holds files there.
        if (server_.joinable())
            server_.join();
        ::close(fd_);
        fd_ = -1;
        ::umount2(at_.c_str(), MNT_DETACH);
    }

private:
    static constexpr std::uint64_t kRoot = FUSE_ROOT_ID;
    // A node number of our choosing; it must differ from the root's and from 0, which in a lookup
    // reply means that no such entry exists.
    static constexpr std::uint64_t kFile = 2;

    void serve() {
        // The kernel refuses reads into a buffer too small for its largest request, so this is far
        // above the 4096 bytes of max_write plus headers.
        std::vector<char> buffer(std::size_t(1) << 17);
        while (!stop_) {
            pollfd ready{fd_, POLLIN, 0};
            // The 50 ms limit lets the loop notice stop_ when no request comes. Once frozen,
            // requests are left unread in the device, and the sleep keeps the loop from spinning.
            if (frozen_ || ::poll(&ready, 1, 50) != 1) {
                if (frozen_)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            const auto length = ::read(fd_, buffer.data(), buffer.size());
            // The cast keeps the comparison signed: a failed read gives -1, which as an unsigned
            // number would pass for a very long request.
            if (length < ssize_t(sizeof(fuse_in_header)))
                continue;
            fuse_in_header in{};
            std::memcpy(&in, buffer.data(), sizeof in);
            answer(in, buffer.data() + sizeof in);
        }
    }

    fuse_attr attributes(std::uint64_t node) const {
        fuse_attr attr{};
        attr.ino = node;
        attr.nlink = 1;
        attr.uid = ::getuid();
        attr.gid = ::getgid();
        attr.blksize = 4096;
        if (node == kRoot) {
            attr.mode = S_IFDIR | 0755;
        } else {
            attr.mode = S_IFREG | 0755;
            attr.size = content_.size();
            // Rounds up to whole 512-byte blocks: 513 bytes give (513 + 511) / 512 = 2.
            attr.blocks = (content_.size() + 511) / 512;
        }
        return attr;
    }

    template <typename Body>
    void reply(const fuse_in_header& in, const Body& body) {
        // Header and body go out in one write because the kernel takes each write as one whole
        // reply and checks its length against the header. An open reply is 16 + 16 = 32 bytes. The
        // request's unique number tells the kernel which caller to wake.
        struct {
            fuse_out_header header;
            Body body;
        } out{};
        out.header = {sizeof out, 0, in.unique};
        out.body = body;
        [[maybe_unused]] auto written = ::write(fd_, &out, sizeof out);
    }

    void fail(const fuse_in_header& in, int error) {
        fuse_out_header out{sizeof out, -error, in.unique};
        [[maybe_unused]] auto written = ::write(fd_, &out, sizeof out);
    }

    void answer(const fuse_in_header& in, const char* body) {
        switch (in.opcode) {
            case FUSE_INIT: {
                fuse_init_out init{};
                init.major = FUSE_KERNEL_VERSION;
                init.minor = FUSE_KERNEL_MINOR_VERSION;
                init.max_write = 4096;
                init.max_readahead = 1 << 17;
                init.flags = FUSE_PARALLEL_DIROPS;
                reply(in, init);
                return;
            }
            case FUSE_LOOKUP: {
                // The body of a lookup is the name, ended by a null byte, so the string stops
                // there.
                if (in.nodeid != kRoot || std::string(body) != name_)
                    return fail(in, ENOENT);
                fuse_entry_out entry{};
                entry.nodeid = kFile;
                // For 3600 seconds the kernel may reuse the name and the attributes without asking
                // again.
                entry.entry_valid = 3600;
                entry.attr_valid = 3600;
                entry.attr = attributes(kFile);
                reply(in, entry);
                return;
            }
            case FUSE_GETATTR: {
                fuse_attr_out out{};
                out.attr_valid = 3600;
                out.attr = attributes(in.nodeid);
                reply(in, out);
                return;
            }
            case FUSE_OPEN: {
                fuse_open_out open{};
                open.fh = 1;
                // Keeps pages cached by an earlier open instead of dropping them at this one.
                open.open_flags = FOPEN_KEEP_CACHE;
                reply(in, open);
                return;
            }
            case FUSE_READ: {
                fuse_read_in read{};
                std::memcpy(&read, body, sizeof read);
                // Clamping the offset first keeps the subtraction below from wrapping. With 10000
                // bytes, a read of 4096 at 8192 gives 1808; one at or past the end gives 0, a bare
                // header that means end of file.
                const auto from = std::min<std::uint64_t>(read.offset, content_.size());
                const auto count = std::min<std::uint64_t>(read.size, content_.size() - from);
                fuse_out_header header{std::uint32_t(sizeof header + count), 0, in.unique};
                std::vector<char> out(sizeof header + count);
                std::memcpy(out.data(), &header, sizeof header);
                std::memcpy(out.data() + sizeof header, content_.data() + from, count);
                [[maybe_unused]] auto written = ::write(fd_, out.data(), out.size());
                return;
            }
            case FUSE_FLUSH:
            case FUSE_RELEASE: {
                fuse_out_header out{sizeof out, 0, in.unique};
                [[maybe_unused]] auto written = ::write(fd_, &out, sizeof out);
                return;
            }
            case FUSE_FORGET:
            case FUSE_BATCH_FORGET:
                return;  // no answer is awaited
            default:
                // Requests not handled here still get an answer, or their callers would hang
                // before any freeze.
                return fail(in, ENOSYS);
        }
    }

    std::filesystem::path at_;
    std::string name_;
    std::string content_;
    int fd_ = -1;
    bool mounted_ = false;
    // Atomic because the test's thread sets them while the server thread reads them; mounted_ is
    // touched by the test's side alone.
    std::atomic<bool> frozen_ = false;
    std::atomic<bool> stop_ = false;
    std::thread server_;
};

}  // namespace kestrova::test
