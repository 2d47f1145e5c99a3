/*
 * Runs a simulated controller on a loopback UDP port. Server builds the clock and the Model and
 * then a Worker, whose thread polls the socket and an eventfd. Each datagram is decoded and
 * answered under the model lock, then injected faults may alter, drop or delay the reply. Every
 * datagram that reaches the controller is recorded in a bounded journal, optionally mirrored to a
 * file, before its reply is sent at once or when due. Powering off stops the thread and keeps the
 * port by connecting the socket to itself; powering on power-cycles the model and binds the port
 * again.
 */
#include "movaris/sim/server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "movaris/protocol/catalogue.h"
#include "movaris/protocol/frame.h"

namespace movaris::sim {

using namespace protocol;

namespace {

// Beyond this many entries the oldest journal entry is dropped.
constexpr std::size_t kJournalCapacity = 100000;
// Larger than a frame, so an oversized datagram shows as such.
constexpr std::size_t kReceiveBuffer = 512;

[[noreturn]] void throw_errno(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

struct PendingReply {
  std::chrono::steady_clock::time_point due;
  Frame frame;
  sockaddr_in to;
};

// Checks type and command only, ignoring lengths; answer uses it to tell a known command with
// unfitting lengths from an unknown one.
bool any_row_covers(std::uint8_t type, std::uint8_t command) {
  return std::any_of(kCatalogue.begin(), kCatalogue.end(),
                     [&](const CommandInfo& info) { return info.covers(type, command); });
}

// Notes form a comma-separated list, with no comma before the first one.
void append_note(std::string& note, const std::string& more) {
  if (!note.empty()) note += ',';
  note += more;
}

// A file descriptor closed with its owner, on every path.
class UniqueFd {
 public:
  // A value of -1 means no descriptor. A move leaves the source at -1, so only one owner ever
  // closes a descriptor.
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  // Closes the descriptor currently held before taking over the other's; self-assignment is a
  // no-op.
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// An empty path means no journal file. Otherwise the file is created or truncated, and failure
// throws with errno.
UniqueFile open_journal(const std::string& path) {
  if (path.empty()) return nullptr;
  UniqueFile file(std::fopen(path.c_str(), "w"));
  if (!file) throw_errno(("cannot write journal " + path).c_str());
  return file;
}

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only, never another interface
  return address;
}

void set_reuse_address(int socket, int on) { ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on); }

// sharing: bound beside the held socket of the same port (see hold_port).
UniqueFd bound_socket(std::uint16_t port, bool sharing = false) {
  // SOCK_CLOEXEC keeps the socket from leaking into child processes.
  UniqueFd socket(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) throw_errno("socket");
  if (sharing) set_reuse_address(socket.get(), 1);
  const sockaddr_in address = loopback(port);
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throw std::system_error(errno, std::generic_category(), "bind 127.0.0.1:" + std::to_string(port));
  return socket;
}

// A powered-off controller's port stays ours, or another program's socket
// could take it before power comes back. Connected to itself, the socket
// matches no datagram from anyone else: requests still find the port
// unreachable.
UniqueFd hold_port(UniqueFd socket, std::uint16_t port) {
  const sockaddr_in self = loopback(port);
  // If connect fails the socket is dropped and the port is left unheld; listen then binds it
  // without sharing.
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&self), sizeof self) != 0) return UniqueFd();
  return socket;
}

UniqueFd wake_event() {
  // Non-blocking, and written only to wake the poll in run when the thread must stop.
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (wake.get() < 0) throw_errno("eventfd");
  return wake;
}

}  // namespace

// The receive thread and everything only it and the journal readers share.
class Server::Worker {
 public:
  Worker(Server& server, const ServerOptions& options);
  ~Worker();

  std::uint16_t port() const { return port_; }

  std::vector<JournalEntry> journal() const {
    std::lock_guard lock(journal_mutex_);
    return {journal_.begin(), journal_.end()};
  }
  void clear_journal() {
    std::lock_guard lock(journal_mutex_);
    journal_.clear();
  }
  std::size_t frames_received() const { return frames_received_.load(); }

  // Closes the port (the thread ends, delayed replies are lost) and binds the
  // same port again. Called with the server's power lock held.
  void stop_listening();
  void listen();
  bool listening() const { return thread_.joinable(); }

  void cut_link(bool cut) { link_cut_ = cut; }
  bool link_cut() const { return link_cut_; }
  std::size_t frames_lost() const { return frames_lost_.load(); }

  void inject(const Fault& fault) {
    std::lock_guard lock(fault_mutex_);
    faults_.add(fault);
  }
  void clear_faults() {
    std::lock_guard lock(fault_mutex_);
    faults_.clear();
  }

 private:
  void start_thread();
  void run();
  void receive_all();
  void handle_datagram(const std::uint8_t* bytes, std::size_t size, const sockaddr_in& from);
  // Decodes and executes one datagram under the model lock; fills entry;
  // returns the reply, or nothing when the controller stays silent.
  std::optional<Frame> answer(const std::uint8_t* bytes, std::size_t size, JournalEntry& entry, bool& decoded);
  void record(JournalEntry&& entry);
  void send_now(const Frame& frame, const sockaddr_in& to);
  void send_due();

  Server& server_;
  // Declared before the thread: they outlive it and close on every path.
  UniqueFile journal_file_;
  UniqueFd socket_;
  UniqueFd wake_;
  // The port actually bound, read back after bind so that a requested port of 0 reports the one
  // the system chose.
  std::uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> frames_received_{0};
  std::atomic<bool> link_cut_{false};
  std::atomic<std::size_t> frames_lost_{0};

  mutable std::mutex journal_mutex_;
  std::deque<JournalEntry> journal_;

  std::mutex fault_mutex_;
  FaultTable faults_;

  std::vector<PendingReply> pending_;  // receive thread only
  std::function<void()> on_thread_start_;
  std::thread thread_;
};

// Members are initialised in declaration order, so the journal file, socket and eventfd all exist
// before start_thread runs at the end of the body.
Server::Worker::Worker(Server& server, const ServerOptions& options)
    : server_(server),
      journal_file_(open_journal(options.journal_path)),
      socket_(bound_socket(options.port)),
      wake_(wake_event()),
      faults_(options.seed),
      on_thread_start_(options.on_thread_start) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  start_thread();
}

// Stops the thread if it is running; the held socket then closes with its member.
Server::Worker::~Worker() { stop_listening(); }

void Server::Worker::start_thread() {
  thread_ = std::thread([this] {
    if (on_thread_start_) on_thread_start_();
    run();
  });
}

// Sets the flag, then writes the eventfd so a poll with no timeout returns, and joins before
// touching socket_, which the thread reads. Pending replies belong to the stopped thread and are
// discarded.
void Server::Worker::stop_listening() {
  if (!thread_.joinable()) return;
  stopping_ = true;
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof one);
  thread_.join();
  socket_ = hold_port(std::move(socket_), port_);
  pending_.clear();
}

// With a held socket, SO_REUSEADDR goes on the old socket and the new one so the second bind
// succeeds while both are open; the move assignment closes the old one, and reuse is then turned
// off again. The eventfd counter is drained and stopping_ cleared before the thread starts, or the
// first poll would return at once and the thread would exit.
void Server::Worker::listen() {
  if (thread_.joinable()) return;
  // The held port is shared only for the moment the new socket takes over.
  const bool held = socket_.get() >= 0;
  if (held) set_reuse_address(socket_.get(), 1);
  UniqueFd listening = bound_socket(port_, held);
  socket_ = std::move(listening);  // closes the held socket
  if (held) set_reuse_address(socket_.get(), 0);
  std::uint64_t woken = 0;
  [[maybe_unused]] const auto read = ::read(wake_.get(), &woken, sizeof woken);
  stopping_ = false;
  start_thread();
}

// Waits for input, a wake-up, or the earliest delayed reply. The wait is rounded up so the loop
// does not wake before that reply is due, and -1 waits without limit when nothing is pending.
void Server::Worker::run() {
  while (!stopping_) {
    int timeout_ms = -1;
    if (!pending_.empty()) {
      const auto first = std::min_element(pending_.begin(), pending_.end(),
                                          [](const auto& a, const auto& b) { return a.due < b.due; });
      const auto wait = std::chrono::ceil<std::chrono::milliseconds>(first->due - std::chrono::steady_clock::now());
      timeout_ms = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, wait.count()));
    }
    pollfd fds[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeout_ms);
    // An interrupted poll just loops; any other error ends the thread.
    if (ready < 0 && errno != EINTR) break;
    if (stopping_) break;
    if (ready > 0 && (fds[0].revents & POLLIN)) receive_all();
    // Runs on every pass, timeout included, because that is how delayed replies go out.
    send_due();
  }
}

// Drains every queued datagram without blocking and stops at the first error, normally when the
// queue is empty.
void Server::Worker::receive_all() {
  std::uint8_t buffer[kReceiveBuffer];
  for (;;) {
    sockaddr_in from{};
    socklen_t from_length = sizeof from;
    // With MSG_TRUNC the returned length is the datagram's full size and can exceed the buffer. It
    // is clamped to the buffer, and the clamped size still differs from the frame size, so the
    // datagram is answered as bad_size.
    const ssize_t n = ::recvfrom(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&from), &from_length);
    if (n < 0) return;
    // A cut link: the request never reaches the controller.
    if (link_cut_) {
      // Lost requests are counted but not journaled and get no reply.
      ++frames_lost_;
      continue;
    }
    handle_datagram(buffer, std::min(static_cast<std::size_t>(n), sizeof buffer), from);
  }
}

// Timestamping and model work share one lock. In virtual time the clock advances by frame_cost_
// first, so entry.time already includes that cost.
std::optional<Frame> Server::Worker::answer(const std::uint8_t* bytes, std::size_t size, JournalEntry& entry,
                                            bool& decoded) {
  decoded = false;
  std::lock_guard lock(server_.model_mutex_);
  Model& model = *server_.model_;
  // Every frame takes the controller a moment, also in virtual time.
  if (server_.clock_->virtual_time()) server_.clock_->advance(server_.frame_cost_);
  entry.time = server_.clock_->now();
  if (size > kTypeByte) entry.type = bytes[kTypeByte];
  if (size > kCommandByte) entry.command = bytes[kCommandByte];
  entry.payload.assign(bytes, bytes + size);  // replaced by the declared payload once decoded

  // A booting controller stays silent, but the datagram is still journaled.
  if (model.booting()) {
    entry.note = "booting";
    return std::nullopt;
  }
  // Every error reply built here carries result 0 and no payload.
  if (size != kFrameSize) {
    entry.note = "bad_size";
    return build_reply(0, STATUS_BAD_LENGTH, {});
  }
  RequestView view;
  switch (decode_request(bytes, view)) {
    case DecodeError::bad_checksum:
      entry.note = "bad_checksum";
      return build_reply(0, STATUS_BAD_CHECKSUM, {});
    case DecodeError::bad_lengths:
      entry.note = "bad_lengths";
      return build_reply(0, STATUS_BAD_LENGTH, {});
    case DecodeError::none:
      break;
  }
  decoded = true;
  entry.out_len = view.out_len;
  entry.back_len = view.back_len;
  entry.payload.assign(view.payload, view.payload + view.out_len);
  // The lookup also matches out_len; if it fails, any_row_covers decides between a length error
  // and an unknown command.
  const CommandInfo* row = find_command(view.type, view.command, view.out_len);
  if (row == nullptr) {
    const bool known = any_row_covers(view.type, view.command);
    entry.note = known ? "lengths_fit_no_row" : "unknown_command";
    return build_reply(0, known ? STATUS_BAD_LENGTH : STATUS_UNKNOWN_COMMAND, {});
  }
  entry.name = std::string(row->name);
  Request request{row,           view.type,
                  view.command,  view.out_len,
                  view.back_len, std::span<const std::uint8_t>(view.payload, static_cast<std::size_t>(view.out_len))};
  const Reply reply = model.handle(request);
  if (reply.silent) {
    entry.note = "no_reply";
    return std::nullopt;
  }
  return build_reply(reply.result, reply.status, reply.payload);
}

// Faults are applied outside the model lock, and only to decoded frames that have a reply, so
// silent and undecodable frames are never altered.
void Server::Worker::handle_datagram(const std::uint8_t* bytes, std::size_t size, const sockaddr_in& from) {
  ++frames_received_;
  JournalEntry entry;
  entry.size = size;
  bool decoded = false;
  std::optional<Frame> reply = answer(bytes, size, entry, decoded);
  entry.decoded = decoded;

  FaultEffect effect;
  if (decoded && reply) {
    std::lock_guard lock(fault_mutex_);
    effect = faults_.apply(entry.type, entry.command, find_command(entry.type, entry.command, entry.out_len));
  }
  if (reply && effect.any()) {
    Frame& frame = *reply;
    if (effect.status) frame[kStatusByte] = *effect.status;
    if (effect.result) frame[kResultByte] = *effect.result;
    // The checksum is recomputed after the status and result overrides so they still look valid.
    put_checksum(frame.data());
    if (effect.status) append_note(entry.note, "fault_status");
    if (effect.result) append_note(entry.note, "fault_result");
    if (effect.bad_checksum) {
      // Flipped after the checksum is written, so this reply fails the client's check.
      frame[kChecksumOffset + 1] ^= 0x5A;
      append_note(entry.note, "fault_bad_checksum");
    }
    if (effect.drop) append_note(entry.note, "dropped");
    if (effect.delay.count() > 0 && !effect.drop)
      append_note(entry.note, "delayed_" + std::to_string(effect.delay.count()) + "ms");
  }
  // The journal holds exactly what goes out: nothing when dropped, and the content without its
  // delay when delayed.
  entry.reply = effect.drop ? std::nullopt : reply;
  const std::optional<Frame> to_send = entry.reply;
  // Recorded before the send, so a journal reader may see an entry whose reply is not yet sent.
  record(std::move(entry));

  if (!to_send) return;
  if (effect.delay.count() > 0)
    pending_.push_back({std::chrono::steady_clock::now() + effect.delay, *to_send, from});
  else
    send_now(*to_send, from);
}

// Each file line is flushed at once, so the file is current after every frame.
void Server::Worker::record(JournalEntry&& entry) {
  std::lock_guard lock(journal_mutex_);
  if (journal_file_) {
    const std::string line = format_journal_line(entry) + '\n';
    std::fwrite(line.data(), 1, line.size(), journal_file_.get());
    std::fflush(journal_file_.get());
  }
  journal_.push_back(std::move(entry));
  if (journal_.size() > kJournalCapacity) journal_.pop_front();
}

void Server::Worker::send_now(const Frame& frame, const sockaddr_in& to) {
  ::sendto(socket_.get(), frame.data(), frame.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

// Due replies that fall due while the link is cut are discarded and not kept for later.
void Server::Worker::send_due() {
  const auto now = std::chrono::steady_clock::now();
  // In due order, so two late replies keep their order.
  std::sort(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) { return a.due < b.due; });
  auto it = pending_.begin();
  for (; it != pending_.end() && it->due <= now; ++it)
    if (!link_cut_) send_now(it->frame, it->to);
  pending_.erase(pending_.begin(), it);
}

// The checks run before the model exists. The worker comes last because its constructor starts the
// thread, which uses clock_ and model_.
Server::Server(ServerOptions options)
    : clock_(std::make_unique<SimClock>(options.time_scale)), frame_cost_(options.frame_cost) {
  if (options.virtual_time) clock_->use_virtual_time();
  if (const std::string problem = check_machine(options.machine); !problem.empty())
    throw std::invalid_argument("machine: " + problem);
  if (frame_cost_ < std::chrono::nanoseconds{0}) throw std::invalid_argument("frame cost must not be negative");
  ModelOptions model_options;
  model_options.machine = options.machine;
  if (!options.config_path.empty()) model_options.settings = read_controller_settings(options.config_path);
  model_options.admin_password = options.admin_password;
  model_options.boot_time = options.boot_time;
  model_ = std::make_unique<Model>(*clock_, model_options);
  worker_ = std::make_unique<Worker>(*this, options);
}

// Stops the thread before any other member is destroyed, since the thread reads the model and the
// clock.
Server::~Server() { worker_.reset(); }

void Server::power_off() {
  std::lock_guard lock(power_mutex_);
  worker_->stop_listening();
}

void Server::power_on() {
  std::lock_guard lock(power_mutex_);
  if (worker_->listening()) return;
  // The model is power-cycled before listening, so the first request after power-on sees a
  // restarted controller.
  with_model([](Model& model) { model.power_cycle(); });
  worker_->listen();
}

bool Server::powered() const {
  std::lock_guard lock(power_mutex_);
  return worker_->listening();
}

// These pass straight through without the power lock, because the worker's fields they touch are
// atomic or have their own mutex.
void Server::cut_link(bool cut) { worker_->cut_link(cut); }
bool Server::link_cut() const { return worker_->link_cut(); }
std::size_t Server::frames_lost() const { return worker_->frames_lost(); }

std::uint16_t Server::port() const { return worker_->port(); }
std::vector<JournalEntry> Server::journal() const { return worker_->journal(); }
void Server::clear_journal() { worker_->clear_journal(); }
std::size_t Server::frames_received() const { return worker_->frames_received(); }
void Server::inject(const Fault& fault) { worker_->inject(fault); }
void Server::clear_faults() { worker_->clear_faults(); }

}  // namespace movaris::sim
