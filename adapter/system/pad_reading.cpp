// SPDX-License-Identifier: GPL-3.0-or-later
#include "adapter/system/pad_reading.h"

#include <SDL.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zendrix::adapter {

namespace {

// As the front-end's pad reader loads it: linked, it and the libraries it links would slow
// every start of the adapter, pad or none.
constexpr char sdlLibrary[] = "libSDL2-2.0.so.0";

struct Sdl
{
    decltype(&SDL_SetHint) setHint;
    decltype(&SDL_InitSubSystem) initSubSystem;
    decltype(&SDL_Quit) quit;
    decltype(&SDL_NumJoysticks) numJoysticks;
    decltype(&SDL_IsGameController) isGameController;
    decltype(&SDL_GameControllerMappingForDeviceIndex) mappingForDeviceIndex;
    decltype(&SDL_free) free;
};

template <typename Function> bool resolve(void* library, const char* name, Function& function)
{
    void* found = dlsym(library, name);
    if (!found)
        return false;
    static_assert(sizeof(function) == sizeof(found));
    std::memcpy(&function, &found, sizeof(found));
    return true;
}

// The library stays loaded until the program ends.
std::optional<Sdl> loadSdl()
{
    void* library = dlopen(sdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return std::nullopt;
    Sdl sdl{};
    if (resolve(library, "SDL_SetHint", sdl.setHint) &&
        resolve(library, "SDL_InitSubSystem", sdl.initSubSystem) &&
        resolve(library, "SDL_Quit", sdl.quit) &&
        resolve(library, "SDL_NumJoysticks", sdl.numJoysticks) &&
        resolve(library, "SDL_IsGameController", sdl.isGameController) &&
        resolve(library, "SDL_GameControllerMappingForDeviceIndex", sdl.mappingForDeviceIndex) &&
        resolve(library, "SDL_free", sdl.free))
        return sdl;
    return std::nullopt;
}

// The user's runtime folder for Zendrix, made private; else the temporary folder.
std::filesystem::path runtimeFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        std::filesystem::path folder = std::filesystem::path(runtime) / "zendrix";
        struct stat status
        {
        };
        if ((mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) &&
            lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) &&
            status.st_uid == geteuid())
            return folder;
    }
    const char* temporary = std::getenv("TMPDIR");
    return temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp";
}

} // namespace

std::vector<PadButtons> readPads()
{
    // SDL's threads, started from this one, take none of the signals either.
    sigset_t every;
    sigfillset(&every);
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &every, &previous);
    std::vector<PadButtons> pads;
    // Loading SDL and starting its game controllers costs a few milliseconds: not when the
    // kernel knows no device that could be a pad. A list that cannot be read is no answer.
    std::ifstream devices("/proc/bus/input/devices", std::ios::binary);
    const std::string listed{std::istreambuf_iterator<char>(devices),
                             std::istreambuf_iterator<char>()};
    const bool maybeAPad = !devices.is_open() || listsAJoystick(listed);
    if (const std::optional<Sdl> sdl = maybeAPad ? loadSdl() : std::nullopt) {
        // SDL would take SIGINT and SIGTERM for events of its own.
        sdl->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (sdl->initSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
            const int joysticks = sdl->numJoysticks();
            for (int joystick = 0; joystick < joysticks; ++joystick) {
                if (!sdl->isGameController(joystick))
                    continue;
                char* mapping = sdl->mappingForDeviceIndex(joystick);
                if (mapping == nullptr)
                    continue;
                pads.push_back(padButtonsOfMapping(mapping, joystick));
                sdl->free(mapping);
            }
        }
        sdl->quit();
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return pads;
}

std::optional<ControllerDefaultsFile> ControllerDefaultsFile::write(const std::string& text)
{
    std::string pattern = (runtimeFolder() / "pads-XXXXXX").string();
    // The emulator takes a ";" in -ctrlrpath for the end of a folder.
    if (pattern.find(';') != std::string::npos)
        pattern = "/tmp/zendrix-pads-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return std::nullopt;
    ControllerDefaultsFile file{std::filesystem::path(pattern)};
    std::ofstream stream(file.m_folder / (std::string(controllerDefaultsName) + ".cfg"),
                         std::ios::binary);
    stream << text;
    stream.close();
    if (!stream)
        return std::nullopt; // and the folder goes with `file`
    return file;
}

ControllerDefaultsFile::ControllerDefaultsFile(ControllerDefaultsFile&& other) noexcept
    : m_folder(std::move(other.m_folder))
{
    other.m_folder.clear();
}

ControllerDefaultsFile::~ControllerDefaultsFile()
{
    if (m_folder.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}

std::vector<std::string> ControllerDefaultsFile::arguments() const
{
    return {"-ctrlr", std::string(controllerDefaultsName), "-ctrlrpath", m_folder.string()};
}

} // namespace zendrix::adapter
