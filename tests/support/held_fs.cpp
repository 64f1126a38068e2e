// SPDX-License-Identifier: GPL-3.0-or-later
// A file system for the tests that stands for a share that stops answering: it shows a folder as
// it is ("held_fs SOURCE MOUNTPOINT"), read-only, and holds any call of a kind on a path until
// told to let it go. It reads commands on standard input, one a line:
//
//   hold OPERATION PATH       calls of OPERATION on PATH (inside the mount, "/roms") wait from now
//   release OPERATION PATH    they go on, those waiting and those to come
//
// where OPERATION is getattr (a stat, a lookup), opendir, readdir, open (of a file) or access.
// It answers on standard output: "mounted" once the mount is there, "holding OP PATH" once a
// hold is in place, "held OP PATH" each time a call waits. A held call that the kernel interrupts
// (its caller is killed, or ends) fails with EINTR, as on a network share; without that no
// process that waits on the call could end. At the end of its input, or on SIGTERM, it lets every
// call go and unmounts. Nothing is cached in the kernel, so that every call reaches it.

#define FUSE_USE_VERSION 312
#include <fuse.h>
#include <fuse_lowlevel.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string source;

struct Holds
{
    std::mutex mutex;
    std::condition_variable released;
    std::set<std::pair<std::string, std::string>> held;
    bool ending = false;
} holds;

std::mutex outputMutex;

void say(const std::string& line)
{
    const std::lock_guard lock(outputMutex);
    std::cout << line << std::endl;
}

// Whether the call goes on: false when it was interrupted while held, as a process that waits on
// it is killed (a share that stops answering still lets its callers die).
bool waitIfHeld(const char* operation, const char* path)
{
    std::unique_lock lock(holds.mutex);
    const std::pair<std::string, std::string> key(operation, path);
    if (holds.ending || holds.held.count(key) == 0)
        return true;
    say(std::string("held ") + operation + ' ' + path);
    // The kernel's interruption has no signal here, so it is looked for now and then.
    while (!holds.released.wait_for(lock, std::chrono::milliseconds(20),
                                    [&] { return holds.ending || holds.held.count(key) == 0; })) {
        if (fuse_interrupted())
            return false;
    }
    return true;
}

std::string real(const char* path)
{
    return source + path;
}

int getattrOf(const char* path, struct stat* status, fuse_file_info*)
{
    if (!waitIfHeld("getattr", path))
        return -EINTR;
    return ::lstat(real(path).c_str(), status) == 0 ? 0 : -errno;
}

int readlinkOf(const char* path, char* buffer, size_t size)
{
    const ssize_t length = ::readlink(real(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int accessOf(const char* path, int mask)
{
    if (!waitIfHeld("access", path))
        return -EINTR;
    return ::access(real(path).c_str(), mask) == 0 ? 0 : -errno;
}

int opendirOf(const char* path, fuse_file_info* file)
{
    if (!waitIfHeld("opendir", path))
        return -EINTR;
    DIR* folder = ::opendir(real(path).c_str());
    if (!folder)
        return -errno;
    file->fh = reinterpret_cast<std::uintptr_t>(folder);
    return 0;
}

// Every entry at once, with its type, so that the kernel needs no stat of each.
int readdirOf(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* file,
              fuse_readdir_flags)
{
    if (!waitIfHeld("readdir", path))
        return -EINTR;
    DIR* folder = reinterpret_cast<DIR*>(file->fh);
    ::rewinddir(folder);
    while (const dirent* entry = ::readdir(folder)) {
        struct stat status = {};
        status.st_ino = entry->d_ino;
        status.st_mode = DTTOIF(entry->d_type);
        if (fill(buffer, entry->d_name, &status, 0, fuse_fill_dir_flags(0)) != 0)
            break;
    }
    return 0;
}

int releasedirOf(const char*, fuse_file_info* file)
{
    ::closedir(reinterpret_cast<DIR*>(file->fh));
    return 0;
}

int openOf(const char* path, fuse_file_info* file)
{
    if (!waitIfHeld("open", path))
        return -EINTR;
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    const int descriptor = ::open(real(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return -errno;
    file->fh = std::uint64_t(descriptor);
    return 0;
}

int readOf(const char*, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    const ssize_t read = ::pread(int(file->fh), buffer, size, offset);
    return read < 0 ? -errno : int(read);
}

int releaseOf(const char*, fuse_file_info* file)
{
    ::close(int(file->fh));
    return 0;
}

void* initialise(fuse_conn_info* connection, fuse_config* config)
{
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    // Folders are listed with readdir alone, never with the attributes of their entries.
    connection->want &= ~unsigned(FUSE_CAP_READDIRPLUS);
    return nullptr;
}

void endAll()
{
    {
        const std::lock_guard lock(holds.mutex);
        holds.ending = true;
        holds.held.clear();
    }
    holds.released.notify_all();
}

void readCommands()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command, operation, path;
        words >> command >> operation >> path;
        if (command == "hold") {
            {
                const std::lock_guard lock(holds.mutex);
                holds.held.emplace(operation, path);
            }
            say("holding " + operation + ' ' + path);
        } else if (command == "release") {
            {
                const std::lock_guard lock(holds.mutex);
                holds.held.erase({operation, path});
            }
            holds.released.notify_all();
            say("released " + operation + ' ' + path);
        }
    }
    // The test is done: the mount ends as on SIGTERM.
    ::kill(::getpid(), SIGTERM);
}

void wake(int) {}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: held_fs SOURCE MOUNTPOINT\n";
        return 2;
    }
    char resolved[PATH_MAX];
    if (!::realpath(argv[1], resolved)) {
        std::cerr << "held_fs: " << argv[1] << ": " << std::strerror(errno) << '\n';
        return 2;
    }
    source = resolved;

    fuse_operations operations = {};
    operations.getattr = getattrOf;
    operations.readlink = readlinkOf;
    operations.access = accessOf;
    operations.opendir = opendirOf;
    operations.readdir = readdirOf;
    operations.releasedir = releasedirOf;
    operations.open = openOf;
    operations.read = readOf;
    operations.release = releaseOf;
    operations.init = initialise;

    fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    fuse_opt_add_arg(&args, "held_fs");
    fuse_opt_add_arg(&args, "-ofsname=held_fs,subtype=held");
    fuse* system = fuse_new(&args, &operations, sizeof operations, nullptr);
    if (!system)
        return 1;
    if (fuse_mount(system, argv[2]) != 0) {
        fuse_destroy(system);
        return 1;
    }
    // SIGTERM, SIGINT and SIGHUP end the mount from a thread of their own, which first lets every
    // call go (the loop waits for the calls under way before it ends), then wakes the loop.
    fuse_session* session = fuse_get_session(system);
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&ending, signal);
    pthread_sigmask(SIG_BLOCK, &ending, nullptr);
    struct sigaction waking = {};
    waking.sa_handler = wake;
    ::sigaction(SIGUSR1, &waking, nullptr);
    static std::atomic<bool> loopEnded = false;
    std::thread([session, ending, loop = pthread_self()] {
        int signal = 0;
        sigwait(&ending, &signal);
        endAll();
        fuse_session_exit(session);
        // Again and again, should the loop not yet have been waiting the first time.
        while (!loopEnded) {
            pthread_kill(loop, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }).detach();
    std::thread(readCommands).detach();
    say("mounted");

    fuse_loop_config* config = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(config, 64);
    const int result = fuse_loop_mt(system, config);
    loopEnded = true;
    fuse_loop_cfg_destroy(config);
    fuse_unmount(system);
    fuse_destroy(system);
    fuse_opt_free_args(&args);
    return result == 0 ? 0 : 1;
}
