// What play at Speed 1 costs on this machine before the game does anything:
// the wake-ups and the writes alone. One process sleeps to a step every
// 15 ms on a fixed grid, watching a socket as the window watches its
// display, and as a step ends with a frame of 60 a second due, writes one
// request of 40 bytes (with the look at the socket that comes before each
// write to the X server and the read that follows it). A second process
// sleeps on the other end and reads what came until nothing is left, as the
// X server does. Nothing is drawn.
// tools/perf-window.sh --floor builds it and measures both.
//
//   wake_floor SECONDS
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::nanoseconds Step{15'000'000};
constexpr std::chrono::nanoseconds Frame{16'666'667};

[[noreturn]] void Read(int socket) {
  const int poller = epoll_create1(0);
  epoll_event watched{};
  watched.events = EPOLLIN;
  watched.data.fd = socket;
  if (poller < 0 || epoll_ctl(poller, EPOLL_CTL_ADD, socket, &watched) != 0) _exit(1);
  std::array<char, 16384> buffer{};
  for (;;) {
    epoll_event got{};
    if (epoll_wait(poller, &got, 1, -1) <= 0) continue;
    for (;;) {
      const ssize_t n = recv(socket, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n == 0) _exit(0);
      if (n < 0) break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
    std::perror("wake_floor: socketpair");
    return 1;
  }
  const pid_t reader = fork();
  if (reader < 0) {
    std::perror("wake_floor: fork");
    return 1;
  }
  if (reader == 0) {
    close(ends[0]);
    Read(ends[1]);
  }
  close(ends[1]);
  const auto start = Clock::now();
  auto next = start, nextFrame = start;
  const std::array<char, 40> request{};
  while (next - start < std::chrono::seconds(seconds)) {
    next += Step;
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(next - Clock::now()).count();
    if (left > 0) {
      const timespec timeout{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
      pollfd watched{ends[0], POLLIN, 0};
      ppoll(&watched, 1, &timeout, nullptr);
    }
    const auto now = Clock::now();
    if (now < nextFrame) continue;
    pollfd ready{ends[0], POLLIN | POLLOUT, 0};
    poll(&ready, 1, -1);
    iovec piece{const_cast<char*>(request.data()), request.size()};
    if (writev(ends[0], &piece, 1) != static_cast<ssize_t>(request.size())) return 1;
    std::array<char, 4096> answer{};
    (void)recv(ends[0], answer.data(), answer.size(), MSG_DONTWAIT);
    nextFrame = start + ((now - start) / Frame + 1) * Frame;
  }
  close(ends[0]);
  waitpid(reader, nullptr, 0);
  return 0;
}
