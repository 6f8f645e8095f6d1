// The built program run as the machines of a net game on the loopback: each
// in a directory of its own, started at once, waited for within a bound.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace netrun {

namespace fs = std::filesystem;

inline const fs::path Program = KIEMURA_BINARY_DIR "/kiemurakilpa";

// A UDP port on the loopback that nothing uses now.
inline int FreePort() {
  const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  ::close(s);
  return ntohs(a.sin_port);
}

inline std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One machine: its directory, the program started there with its output in
// out.txt and err.txt.
class Machine {
 public:
  Machine(const fs::path& dir, const std::string& script) : dir_(dir) {
    fs::create_directories(dir_ / "game");
    std::ofstream(dir_ / "script.txt") << script;
  }
  void Start(std::vector<std::string> args, const std::string& prefix = "") {
    std::string command = "cd '" + dir_.string() + "' && " + prefix + " exec '" + Program.string() +
                          "' --dir game --headless --script script.txt --record run.rec";
    for (const std::string& a : args) command += " " + a;
    command += " >out.txt 2>err.txt </dev/null";
    const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
    ::posix_spawn(&pid_, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  }
  // The exit status, waiting at most `seconds`; -1 when killed for taking longer.
  int Wait(int seconds) {
    if (status_) return *status_;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int raw = 0;
    while (::waitpid(pid_, &raw, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > until) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &raw, 0);
        status_ = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return *status_;
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    int raw = 0;
    ::waitpid(pid_, &raw, 0);
    status_ = -1;
  }
  ~Machine() {
    if (!status_ && pid_ > 0) Kill();
  }
  const fs::path& Dir() const { return dir_; }
  std::string Out() const { return Slurp(dir_ / "out.txt"); }
  std::string Err() const { return Slurp(dir_ / "err.txt"); }

  // The recording watched alone: its screens every `every` ms, by file name.
  std::map<std::string, std::string> Screens(int every) const {
    const fs::path shots = dir_ / "screens";
    fs::remove_all(shots);
    const std::string command = "cd '" + dir_.string() + "' && '" + Program.string() + "' --headless --replay run.rec --shots-every " +
                                std::to_string(every) + " screens >/dev/null 2>&1";
    (void)std::system(command.c_str());
    std::map<std::string, std::string> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(shots, ec)) found[e.path().filename().string()] = Slurp(e.path());
    return found;
  }

 private:
  fs::path dir_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace netrun
