// SPDX-License-Identifier: MIT
#include "bench/pty/common.h"

namespace ptybench {

double MsOf(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The vector is taken by value, so the sort leaves the caller's order alone. An even count
// averages the middle two: 1, 2, 3, 10 gives 2.5. No values give 0.
double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double TvMs(const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; }

double CpuMs(const rusage& r) { return TvMs(r.ru_utime) + TvMs(r.ru_stime); }

// The totals only grow as children are waited for, so one child's cost is the difference between
// two calls around its run.
rusage Children() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  return r;
}

std::vector<std::string> Utf8Chars(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    // Starting at one byte guarantees progress even on a stray continuation byte. The bytes C3 B1
    // stay together as one key, since B1 masked with C0 is 80.
    size_t n = 1;
    while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

void OpenPty(int& master, int& slave) {
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 25;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

long PeakKb(const std::string& path) {
  std::string s = ReadAll(path);
  std::smatch m;
  std::regex last("(\\d+)\\s*$");
  if (!std::regex_search(s, m, last)) throw std::runtime_error("no %M in " + path + ": " + s);
  return std::stol(m[1]);
}

pid_t Spawn(char* const* argv, char* const* envp, const posix_spawn_file_actions_t& actions,
            const posix_spawnattr_t* attrs) {
  pid_t pid = -1;
  // posix_spawn returns its error instead of setting errno, and does not search PATH, so argv[0]
  // must be a path.
  const int err = posix_spawn(&pid, argv[0], &actions, attrs, argv, envp);
  if (err != 0) throw std::runtime_error(std::string("cannot start ") + argv[0] + ": " + std::strerror(err));
  return pid;
}

}  // namespace ptybench
