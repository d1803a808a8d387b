// zkscored: the world high-score server of Zubo Kranz.
#include <netdb.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "scored.h"

namespace {

constexpr const char* kUsage =
    "usage: zkscored [--listen HOST:PORT] [--db FILE] [--rate-limit N/MIN]\n"
    "       zkscored --copy-from FILE --db postgresql://USER@HOST/DB\n"
    "\n"
    "The world high-score server of Zubo Kranz: takes the scores the game sends and shows the\n"
    "best 100 at /cgi/version.pl?prg=ZuboKranz&show&type=0 (add &format=json for JSON).\n"
    "\n"
    "  --listen HOST:PORT   address to listen on (default 127.0.0.1:8080; port 0: any free port)\n"
    "  --db FILE            SQLite database, created when missing (default zkscored.db)\n"
    "  --db postgresql://USER[:PASSWORD]@HOST[:PORT]/DB[?...]\n"
    "                       PostgreSQL database (any libpq address), which several servers\n"
    "                       may share; its schema is created on the first start\n"
    "  --copy-from FILE     copies the scores of the SQLite database FILE into the empty\n"
    "                       database --db names, then ends\n"
    "  --rate-limit N/MIN   submissions accepted per client address and minute (default 10/MIN;\n"
    "                       0 turns the limit off; counted by each server on its own)\n"
    "  --help, --version    this text, the version\n"
    "\n"
    "Logs one line per request to standard error. Stops cleanly on SIGINT or SIGTERM.\n";

constexpr TProgramInfo kProgram{"zkscored", kUsage};
constexpr int kExitFailure = 1;

struct Settings {
  std::string Host = "127.0.0.1";
  int Port = 8080;
  std::string Database = "zkscored.db";
  std::string CopyFrom;  // an SQLite file to copy into Database instead of serving
  int RateLimit = 10;
};

bool ParseNumber(std::string_view text, int max, int& out) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 || value > max) return false;
  out = value;
  return true;
}

bool ParseListen(std::string_view text, Settings& settings) {
  const size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view host = text.substr(0, colon);
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  settings.Host = std::string(host);
  return ParseNumber(text.substr(colon + 1), 65535, settings.Port);
}

bool ParseRateLimit(std::string_view text, int& out) {
  const size_t slash = text.find('/');
  if (slash != std::string_view::npos) {
    std::string unit(text.substr(slash + 1));
    for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (unit != "min") return false;
    text = text.substr(0, slash);
  }
  return ParseNumber(text, 1'000'000'000, out);
}

int Usage(const std::string& problem) { return Sys_UsageError(kProgram, problem); }

// Why `host`:`port` cannot be listened on, found by trying it as the server does.
std::string ListenProblem(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* addresses = nullptr;
  if (const int error = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses); error != 0)
    return gai_strerror(error);
  std::string problem = "no address to listen on";
  for (const addrinfo* a = addresses; a != nullptr; a = a->ai_next) {
    const int fd = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    const int yes = 1;
    const bool listens = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
                         bind(fd, a->ai_addr, a->ai_addrlen) == 0 && listen(fd, 1) == 0;
    problem = listens ? "it was in use for a moment; try again" : std::strerror(errno);
    if (fd >= 0) close(fd);
    if (listens) break;
  }
  freeaddrinfo(addresses);
  return problem;
}

// Removes a closed SQLite database and whatever companion files are left of it.
void RemoveDatabase(const std::string& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(path + suffix, ignored);
}

int CopyInto(scored::ScoreStore& store, const std::string& from, const std::string& shownDatabase) {
  try {
    const int64_t copied = scored::CopySqliteScores(from, store);
    std::fprintf(stderr, "zkscored: copied %lld scores from %s into %s\n", static_cast<long long>(copied), from.c_str(),
                 shownDatabase.c_str());
    return 0;
  } catch (const scored::StoreError& e) {
    std::fprintf(stderr, "zkscored: nothing copied: %s\n", e.what());
    return kExitFailure;
  }
}

// Waits for SIGINT or SIGTERM (blocked in every thread) and stops the server until it has stopped.
class StopOnSignal {
public:
  explicit StopOnSignal(scored::ScoreServer& server) : server_(server) {
    thread_ = std::thread([this] {
      sigset_t set = Signals();
      int signal = 0;
      sigwait(&set, &signal);
      if (!finished_) std::fprintf(stderr, "zkscored: signal %d, stopping\n", signal);
      // A signal that comes before the server is serving would find nothing to stop.
      while (!finished_) {
        server_.Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    });
  }
  // Call after Serve has returned.
  void Finish() {
    finished_ = true;
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
  }
  static sigset_t Signals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
  }

private:
  scored::ScoreServer& server_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  if (Sys_AnswerHelpOrVersion(kProgram, argc, argv)) return 0;
  Settings settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if ((arg == "--listen" || arg == "--db" || arg == "--rate-limit" || arg == "--copy-from") && !hasValue) {
      return Usage(arg + " needs a value");
    } else if (arg == "--listen" && hasValue) {
      if (!ParseListen(argv[++i], settings)) return Usage("--listen takes HOST:PORT, e.g. 127.0.0.1:8080");
    } else if (arg == "--db" && hasValue) {
      settings.Database = argv[++i];
      if (settings.Database.empty()) return Usage("--db takes a file name");
    } else if (arg == "--copy-from" && hasValue) {
      settings.CopyFrom = argv[++i];
      if (settings.CopyFrom.empty()) return Usage("--copy-from takes a file name");
    } else if (arg == "--rate-limit" && hasValue) {
      if (!ParseRateLimit(argv[++i], settings.RateLimit)) return Usage("--rate-limit takes N/MIN, e.g. 10/MIN");
    } else {
      return Usage("unknown argument " + arg);
    }
  }

  if (!settings.CopyFrom.empty() && !scored::IsPostgresAddress(settings.Database))
    return Usage("--copy-from copies into a PostgreSQL database: add --db postgresql://...");

  // Blocked before any thread starts, so only the waiting thread ever sees them.
  const sigset_t signals = StopOnSignal::Signals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
  // Each connection is an open file: as many as the system lets this process have.
  if (rlimit files{}; getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }

  // A server that cannot listen leaves no database of its own making behind.
  const bool databaseExisted =
      scored::IsPostgresAddress(settings.Database) || std::filesystem::exists(settings.Database);
  const std::string shownDatabase = scored::DatabaseForDisplay(settings.Database);
  std::unique_ptr<scored::ScoreStore> store;
  try {
    store = scored::OpenStore(settings.Database);
  } catch (const scored::StoreError& e) {
    std::fprintf(stderr, "zkscored: cannot open the database %s\n", e.what());
    return kExitFailure;
  }
  if (!settings.CopyFrom.empty()) return CopyInto(*store, settings.CopyFrom, shownDatabase);
  int status = kExitFailure;
  bool listened = false;
  {
    scored::ScoreServer server(*store, scored::ServerSettings{settings.RateLimit, stderr});
    const int port = server.Bind(settings.Host, settings.Port);
    listened = port >= 0;
    if (!listened) {
      std::fprintf(stderr, "zkscored: cannot listen on %s:%d: %s\n", settings.Host.c_str(), settings.Port,
                   ListenProblem(settings.Host, settings.Port).c_str());
    } else {
      std::fprintf(stderr, "zkscored: listening on http://%s:%d/ with database %s\n", settings.Host.c_str(), port,
                   shownDatabase.c_str());
      StopOnSignal stopper(server);
      status = server.Serve() ? 0 : kExitFailure;
      stopper.Finish();
    }
  }
  store.reset();
  if (!listened) {
    if (!databaseExisted) RemoveDatabase(settings.Database);
    return kExitFailure;
  }
  std::fprintf(stderr, "zkscored: stopped, database closed\n");
  return status;
}
