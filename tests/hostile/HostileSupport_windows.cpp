#include "HostileSupport.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace hostile {

std::optional<std::string> AsUnprivilegedUser(const std::function<std::string()>&) {
    return std::nullopt; // no user "nobody" to become
}

std::optional<std::string> WithinSeconds(unsigned seconds,
                                         const std::function<std::string()>& work) {
    // No fork here: the work runs on a thread of its own, and one that hangs is left behind
    // (the test fails, and the program ends with it).
    auto task = std::make_shared<std::packaged_task<std::string()>>(work);
    std::future<std::string> answer = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (answer.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        return std::nullopt;
    }
    try {
        return answer.get();
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> UnprivilegedCannotRun(const std::string&) {
    return "Windows has no user nobody to run the tools as";
}

void OpenForOthers(const wxString&) {} // access lists are inherited from the folder

SmallFileSystem::SmallFileSystem(const wxString& folder, const std::string&)
    : m_folder(folder.utf8_str()) {} // mounting a file system of its own needs Linux

SmallFileSystem::~SmallFileSystem() = default;

bool SmallFileSystem::MakeReadOnly() {
    return false;
}

void SmallFileSystem::FillLeaving(const wxString&, size_t) {}

} // namespace hostile
