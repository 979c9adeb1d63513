/*
 * Asks a server for a newer release, downloads its package and puts it in place of the program's
 * file. check fetches the manifest and returns a release only when it is newer; download tests
 * key, signature and signed version before any transfer, writes to a temporary file beside the
 * program and verifies it there; install renames that file over the program. make_request prepares
 * the curl handle for both transfers. DownloadState carries the descriptor, counters and progress
 * callback between download and the curl write callback.
 */
#include "desktop/updater/updater.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace brindlow::desktop::updater {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlPtr = std::unique_ptr<CURL, CurlDeleter>;
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

// A handle for one request: the address policy for the request and its
// redirects, the time-out, the extra headers.
Result<std::pair<CurlPtr, ListPtr>> make_request(const std::string& url, const Headers& headers,
                                                 std::chrono::milliseconds timeout,
                                                 bool allow_loopback_http) {
  if (!allowed_address(url, allow_loopback_http)) {
    return fail("the updater fetches only https addresses, not " + url);
  }
  global_init();
  CurlPtr curl(curl_easy_init());
  if (!curl) return fail("unable to start an HTTP request");
  ListPtr list;
  for (const auto& [name, value] : headers) {
    // A line break in a header would start another header line, and a colon in a name would move
    // the split between name and value, so both end the request.
    if (name.find_first_of(":\r\n") != std::string::npos ||
        value.find_first_of("\r\n") != std::string::npos) {
      return fail("invalid request header " + name);
    }
    curl_slist* next = curl_slist_append(list.get(), (name + ": " + value).c_str());
    if (!next) return fail("unable to add a request header");
    (void)list.release();
    // Appending to a non-empty list returns the same head, so the old owner has to let go first;
    // otherwise reset would free the list it is about to hold.
    list.reset(next);
  }
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
  // Redirects stay on https (and, in development, on plain http: the
  // loopback check of the first address cannot see where a redirect goes,
  // so a development build is for development services only).
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, allow_loopback_http ? "http,https" : "https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, allow_loopback_http ? "http,https" : "https");
  // Answers of 400 and above become an error, so an error page is not taken for a manifest or
  // written as a package.
  curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c, CURLOPT_USERAGENT, "brindlow-updater");
  // Zero or less sets no limit on the whole transfer; the 30 second connect limit applies either
  // way.
  if (timeout.count() > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  if (list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  // curl keeps only a pointer to the header list, so the caller must hold both halves of the pair
  // until the transfer is over.
  return std::make_pair(std::move(curl), std::move(list));
}

std::string transfer_error(CURL* c, CURLcode code, const char* what) {
  if (code == CURLE_HTTP_RETURNED_ERROR) {
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return std::string(what) + ": the server answered " + std::to_string(status);
  }
  if (code == CURLE_OPERATION_TIMEDOUT) return std::string(what) + ": timed out";
  return std::string(what) + ": " + curl_easy_strerror(code);
}

size_t append_to_string(char* data, size_t size, size_t n, void* out) {
  auto* text = static_cast<std::string*>(out);
  // Returning a count other than the one offered makes curl stop with a write error; 0 is that
  // signal here and in write_to_file. The cap is tested before appending, so the text stays within
  // 1 MiB.
  if (text->size() + size * n > (1u << 20)) return 0;  // a manifest is small
  text->append(data, size * n);
  return size * n;
}

// received counts the whole transfer, while pending counts only bytes not yet reported and is
// reset by report. write_failed tells a disk error from the size limit, since both return 0 to
// curl.
struct DownloadState {
  CURL* curl = nullptr;
  int fd = -1;
  const ProgressFn* progress = nullptr;
  bool started = false;
  std::uint64_t received = 0;
  std::uint64_t pending = 0;
  std::chrono::steady_clock::time_point last_report{};
  bool write_failed = false;

  void start() {
    if (started) return;
    started = true;
    // The length is known only once the response headers are in, so start runs from the first
    // write. It stays negative when the server gives none, and content_length is then not set.
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    DownloadEvent e;
    e.kind = DownloadEvent::Kind::started;
    if (length >= 0) e.content_length = static_cast<std::uint64_t>(length);
    if (*progress) (*progress)(e);
    last_report = std::chrono::steady_clock::now();
  }

  // Progress goes out in batches (every 64 KiB or 50 ms), so a large package
  // does not send the page thousands of messages.
  void report(bool force) {
    if (pending == 0) return;
    auto now = std::chrono::steady_clock::now();
    // Holds back only while both limits are unmet. Four quick chunks of 16 KiB make 65536 pending
    // bytes, which is no longer below 64 KiB, so the fourth triggers a report.
    if (!force && pending < (64u << 10) && now - last_report < std::chrono::milliseconds(50)) return;
    DownloadEvent e;
    e.kind = DownloadEvent::Kind::progress;
    e.chunk_length = pending;
    pending = 0;
    last_report = now;
    if (*progress) (*progress)(e);
  }
};

size_t write_to_file(char* data, size_t size, size_t n, void* p) {
  auto* s = static_cast<DownloadState*>(p);
  const size_t bytes = size * n;
  s->start();
  if (s->received + bytes > kMaxPackageBytes) return 0;
  const char* at = data;
  size_t left = bytes;
  while (left > 0) {
    ssize_t w = ::write(s->fd, at, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      s->write_failed = true;
      return 0;
    }
    at += w;
    left -= static_cast<size_t>(w);
  }
  s->received += bytes;
  s->pending += bytes;
  s->report(false);
  return bytes;
}

std::string folder_of(const std::string& path) {
  auto slash = path.rfind('/');
  // A bare name yields the working directory and "/app" the root; "/opt/x/app" gives "/opt/x".
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

Updater::Updater(Config config) : config_(std::move(config)) {}

Result<std::optional<Release>> Updater::check(const Headers& headers,
                                              std::chrono::milliseconds timeout) const {
  auto current = parse_version(config_.current_version);
  if (!current) return fail("the running version " + current.error());
  if (config_.endpoint.empty()) return fail("no update address is configured");
  auto request = make_request(config_.endpoint, headers, timeout, config_.allow_loopback_http);
  if (!request) return std::unexpected(request.error());
  CURL* c = request->first.get();
  std::string body;
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append_to_string);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) return fail(transfer_error(c, code, "checking for updates failed"));
  auto release = parse_release(body);
  if (!release) return std::unexpected(release.error());
  auto published = parse_version(release->version);
  // An equal or older version is a success with an empty value, so callers can tell "nothing new"
  // from a failed check.
  if (compare(*published, *current) <= 0) return std::optional<Release>{};
  if (!allowed_address(release->url, config_.allow_loopback_http)) {
    return fail("the update package address is not https: " + release->url);
  }
  return std::optional<Release>(std::move(*release));
}

Result<StagedPackage> Updater::download(const Release& release, const Headers& headers,
                                        std::chrono::milliseconds timeout,
                                        const ProgressFn& progress) const {
  // Key, signature and signed version first: a package that cannot be
  // checked, or would not be installed, is not fetched.
  auto key = parse_public_key(config_.public_key);
  if (!key) return std::unexpected(key.error());
  auto sig = parse_signature(release.signature);
  if (!sig) return std::unexpected(sig.error());
  // The manifest's version is not signed; the signature's trusted comment is.
  // The package must be signed as exactly the version the manifest offers,
  // and that version must be newer than the running one, so an old build
  // served under a higher number is never installed.
  if (auto s = verify_trusted_comment(*key, *sig); !s) return std::unexpected(s.error());
  auto signed_version = trusted_field(*sig, "version");
  if (!signed_version) return std::unexpected(signed_version.error());
  // Compared as text, not by rank: signed "1.3.0" against offered "v1.3.0" is refused although
  // parse_version reads both alike.
  if (*signed_version != release.version) {
    return fail("the update package is signed as version " + *signed_version +
                ", not as the offered version " + release.version);
  }
  auto offered = parse_version(release.version);
  if (!offered) return fail("the offered version " + offered.error());
  auto current = parse_version(config_.current_version);
  if (!current) return fail("the running version " + current.error());
  if (compare(*offered, *current) <= 0) {
    return fail("the update package's version " + release.version +
                " is not newer than the running version " + config_.current_version);
  }
  if (config_.executable_path.empty()) return fail("the program's own file is unknown");

  auto request = make_request(release.url, headers, timeout, config_.allow_loopback_http);
  if (!request) return std::unexpected(request.error());

  // The file sits in the program's own folder because rename cannot cross file systems. For
  // /opt/x/app the template is /opt/x/.app.update-XXXXXX; mkostemp replaces the Xs in place, so
  // tmpl holds the real path afterwards.
  std::string tmpl = folder_of(config_.executable_path) + "/." + base_of(config_.executable_path) +
                     ".update-XXXXXX";
  int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    return fail("unable to create the update file beside " + config_.executable_path + ": " +
                std::strerror(errno));
  }
  StagedPackage staged{tmpl, release.version};
  // Failures after this point go through give_up, or the temporary file would stay behind. An fd
  // of -1 marks the descriptor as done with, so it is not closed twice.
  auto give_up = [&](std::string message) -> Result<StagedPackage> {
    if (fd >= 0) ::close(fd);
    ::unlink(staged.path.c_str());
    return fail(std::move(message));
  };

  CURL* c = request->first.get();
  DownloadState state;
  state.curl = c;
  state.fd = fd;
  state.progress = &progress;
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_to_file);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
  CURLcode code = curl_easy_perform(c);
  if (code != CURLE_OK) {
    if (state.write_failed) return give_up("unable to write the update file: " + std::string(std::strerror(errno)));
    if (state.received >= kMaxPackageBytes) return give_up("the update package is too large");
    return give_up(transfer_error(c, code, "downloading the update failed"));
  }
  state.start();  // an empty body still starts and finishes
  // Sends the bytes still held back, so the reported chunk lengths add up to the whole package.
  state.report(true);
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    fd = -1;
    return give_up("unable to write the update file: " + std::string(std::strerror(errno)));
  }
  fd = -1;
  // Reads the finished file back from its path, so the check covers what was stored, not what was
  // received. The finished event goes out only after this passes.
  if (auto s = verify_file(*key, *sig, staged.path); !s) return give_up(s.error());
  if (progress) progress(DownloadEvent{DownloadEvent::Kind::finished, std::nullopt, 0});
  return staged;
}

// Expects the package as download verified and returned it. mkostemp creates the file with mode
// 0600, so it needs its execute bits before it takes the program's place.
Status Updater::install(const StagedPackage& staged) const {
  if (::chmod(staged.path.c_str(), 0755) != 0) {
    // Saved before discard, because unlink may change errno.
    std::string error = std::strerror(errno);
    discard(staged);
    return fail("unable to make the update executable: " + error);
  }
  // rename swaps the file in one step: the path names either the old program or the new one, and a
  // process already running keeps using the old file.
  if (::rename(staged.path.c_str(), config_.executable_path.c_str()) != 0) {
    std::string error = std::strerror(errno);
    discard(staged);
    return fail("unable to replace " + config_.executable_path + ": " + error);
  }
  // The rename is durable once the folder is on disk.
  int dir = ::open(folder_of(config_.executable_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return ok();
}

// The unlink result is ignored, so discarding a file that is already gone does nothing.
void Updater::discard(const StagedPackage& staged) {
  if (!staged.path.empty()) ::unlink(staged.path.c_str());
}

}  // namespace brindlow::desktop::updater
