// Local HTTP and HTTPS servers for the HTTP client tests: a test authority
// and server certificates made with openssl into a fresh temporary folder,
// and tests/data/inet/local_servers.py run with python3 on 127.0.0.1. Nothing
// goes to the network. Available() is false (with the reason in Why) when
// python3 or openssl is missing or the servers do not start.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

extern char** environ;

namespace ht::testing_inet {

class TLocalServers {
 public:
  int HttpPort = 0, HttpsPort = 0, BadHttpsPort = 0, ClientHttpsPort = 0;
  std::string Dir;  // the certificates: ca.pem, client.pem (certificate and key)
  std::string Why;

  TLocalServers() { Start(); }
  ~TLocalServers() {
    if (toChild_ >= 0) close(toChild_);  // the servers stop when their input closes
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (!Dir.empty()) {
      std::error_code error;
      std::filesystem::remove_all(Dir, error);
    }
  }
  TLocalServers(const TLocalServers&) = delete;
  TLocalServers& operator=(const TLocalServers&) = delete;

  bool Available() const { return Why.empty(); }
  std::string Http(const std::string& Path) const { return "http://127.0.0.1:" + std::to_string(HttpPort) + Path; }
  std::string Https(const std::string& Path) const { return "https://127.0.0.1:" + std::to_string(HttpsPort) + Path; }
  std::string BadHttps(const std::string& Path) const {
    return "https://127.0.0.1:" + std::to_string(BadHttpsPort) + Path;
  }
  std::string ClientHttps(const std::string& Path) const {
    return "https://127.0.0.1:" + std::to_string(ClientHttpsPort) + Path;
  }
  std::string CA() const { return Dir + "/ca.pem"; }

 private:
  pid_t pid_ = -1;
  int toChild_ = -1;

  static bool Have(const char* Tool) {
    return std::system((std::string("command -v ") + Tool + " >/dev/null 2>&1").c_str()) == 0;
  }

  void Start() {
    if (!Have("python3")) { Why = "python3 is not installed"; return; }
    if (!Have("openssl")) { Why = "openssl is not installed"; return; }
    char pattern[] = "/tmp/ht_inet_XXXXXX";
    if (!mkdtemp(pattern)) { Why = "no temporary folder"; return; }
    Dir = pattern;
    // The folder name is ours (mkdtemp), so it is safe in a shell command.
    const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ";
    const std::string script =
        "cd " + Dir + " && exec >/dev/null 2>&1 && "
        "openssl req -x509" + ec + "-keyout ca.key -out ca.pem -days 2 -subj /CN=HtTestCA && "
        "printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
        "openssl req" + ec + "-keyout server.key -out server.csr -subj /CN=127.0.0.1 && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 "
        "-extfile ext.cnf && "
        "openssl req -x509" + ec + "-keyout bad.key -out bad.pem -days 2 -subj /CN=127.0.0.1 "
        "-addext subjectAltName=IP:127.0.0.1 && "
        "openssl req" + ec + "-keyout client.key -out client.csr -subj /CN=HtTestClient && "
        "openssl x509 -req -in client.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out client.crt -days 2 && "
        "cat client.crt client.key > client.pem";
    if (std::system(script.c_str()) != 0) { Why = "openssl could not make the test certificates"; return; }

    int in[2], out[2];
    if (pipe(in) != 0) { Why = "pipe failed"; return; }
    if (pipe(out) != 0) { close(in[0]); close(in[1]); Why = "pipe failed"; return; }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string server = std::string(HT_TEST_DATA_DIR) + "/inet/local_servers.py";
    std::string python = "python3";
    char* argv[] = {python.data(), server.data(), Dir.data(), nullptr};
    const int rc = posix_spawnp(&pid_, "python3", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    if (rc != 0) { pid_ = -1; close(out[0]); Why = "python3 could not be started"; return; }
    FILE* f = fdopen(out[0], "r");
    char line[256] = {};
    const bool got = f && fgets(line, sizeof line, f);
    if (f) fclose(f);
    else close(out[0]);
    if (!got || std::sscanf(line, "PORTS %d %d %d %d", &HttpPort, &HttpsPort, &BadHttpsPort, &ClientHttpsPort) != 4)
      Why = "the local test servers did not start";
  }
};

// Local servers for a test suite, with the proxy variables of the test
// process cleared so that nothing goes through a proxy.
inline std::unique_ptr<TLocalServers> StartLocalServers() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    unsetenv(name);
  return std::make_unique<TLocalServers>();
}

}  // namespace ht::testing_inet
