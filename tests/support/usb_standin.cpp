// The USB stand-in: the libusb 0.1 calls with the prototypes of <usb.h>,
// backed by a UDP socket to the simulator.
#include "usb_standin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <usb.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>

struct usb_dev_handle {
  struct usb_device* device;
  int socket;
  unsigned short port;  // the simulator the socket reaches
};

namespace {

// Only replies at least this long can be corrupted, and the byte flipped is always the last of the
// first 64. A reply is never padded to this size.
constexpr int kFrameSize = 64;

// Process-wide state behind one mutex: the switches a test sets, the call counters, and the one
// bus with its one device that every enumeration hands out.
struct StandIn {
  std::mutex mutex;
  unsigned short port = 0;
  bool no_device = false;
  bool failing_write = false;
  bool short_read = false;
  int short_read_result = 0;
  int bad_checksum_left = 0;  // < 0: always
  // The counted corruption wins over this: corrupt_next_reply draws from the generator only while
  // bad_checksum_left is 0.
  double bad_checksum_probability = 0.0;
  // Seeded with 1, so probabilistic corruption repeats from run to run unless a test reseeds it.
  // usb_standin_reset leaves the generator's position as it is.
  std::mt19937_64 random{1};
  int writes = 0, reads = 0, opens = 0, claims = 0, releases = 0, closes = 0, interrupt_reads = 0;

  usb_bus bus{};
  struct usb_device device {};
  bool built = false;

  // Does its work once per process. The bus and device then stay at the same addresses, so
  // pointers handed to the library stay valid across resets. The descriptor is a USB 2.0 device
  // descriptor (length 18, type 1) with one configuration.
  void build() {
    if (built) return;
    built = true;
    std::strcpy(bus.dirname, "001");
    bus.location = 1;
    std::strcpy(device.filename, "002");
    device.bus = &bus;
    device.descriptor.bLength = 18;
    device.descriptor.bDescriptorType = 1;
    device.descriptor.bcdUSB = 0x0200;
    device.descriptor.bMaxPacketSize0 = 64;
    device.descriptor.idVendor = USB_STANDIN_VENDOR;
    device.descriptor.idProduct = USB_STANDIN_PRODUCT;
    device.descriptor.bNumConfigurations = 1;
    device.devnum = 2;
  }

  // With bad_checksum_left at 2, the next two calls return true and the count reaches 0. With -1
  // it stays -1, so every call returns true. The probability applies only at 0.
  bool corrupt_next_reply() {
    if (bad_checksum_left != 0) {
      if (bad_checksum_left > 0) --bad_checksum_left;
      return true;
    }
    return bad_checksum_probability > 0.0 &&
           std::uniform_real_distribution<double>(0.0, 1.0)(random) < bad_checksum_probability;
  }
};

// A function-local static, built on first use, so it exists whenever the library first calls in,
// whatever order static objects are built in.
StandIn& state() {
  static StandIn instance;
  return instance;
}

// A connected UDP socket on loopback: send needs no address, and recv takes datagrams only from
// that port, so each handle hears only its simulator. Returns -1 if the socket cannot be made or
// connected.
int open_socket(unsigned short port) {
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(s);
    return -1;
  }
  return s;
}

}  // namespace

extern "C" {

// usb_open uses this port. A handle that is already open moves to it at its next bulk write.
void usb_standin_set_port(unsigned short port) {
  std::lock_guard lock(state().mutex);
  state().port = port;
}

// The port, the built bus and the generator's position stay as they are; only the switches and
// counters go back.
void usb_standin_reset(void) {
  StandIn& s = state();
  std::lock_guard lock(s.mutex);
  s.no_device = s.failing_write = s.short_read = false;
  s.short_read_result = 0;
  s.bad_checksum_left = 0;
  s.bad_checksum_probability = 0.0;
  s.writes = s.reads = s.opens = s.claims = s.releases = s.closes = s.interrupt_reads = 0;
}

void usb_standin_set_no_device(int absent) {
  std::lock_guard lock(state().mutex);
  state().no_device = absent != 0;
}

void usb_standin_set_failing_write(int failing) {
  std::lock_guard lock(state().mutex);
  state().failing_write = failing != 0;
}

void usb_standin_set_short_read(int n) {
  std::lock_guard lock(state().mutex);
  state().short_read = true;
  state().short_read_result = n;
}

void usb_standin_clear_short_read(void) {
  std::lock_guard lock(state().mutex);
  state().short_read = false;
}

void usb_standin_set_bad_checksum(int times) {
  std::lock_guard lock(state().mutex);
  state().bad_checksum_left = times;
}

void usb_standin_set_bad_checksum_probability(double probability, unsigned long long seed) {
  std::lock_guard lock(state().mutex);
  state().bad_checksum_probability = probability;
  state().random.seed(seed);
}

#define MOVARIS_STANDIN_COUNTER(name)    \
  int usb_standin_##name(void) {         \
    std::lock_guard lock(state().mutex); \
    return state().name;                 \
  }
MOVARIS_STANDIN_COUNTER(writes)
MOVARIS_STANDIN_COUNTER(reads)
MOVARIS_STANDIN_COUNTER(opens)
MOVARIS_STANDIN_COUNTER(claims)
MOVARIS_STANDIN_COUNTER(releases)
MOVARIS_STANDIN_COUNTER(closes)
MOVARIS_STANDIN_COUNTER(interrupt_reads)
#undef MOVARIS_STANDIN_COUNTER

// --- libusb 0.1 ---

void usb_init(void) {
  std::lock_guard lock(state().mutex);
  state().build();
}

int usb_find_busses(void) { return 1; }

// 0 or 1: the number of devices the bus carries under the no-device switch.
int usb_find_devices(void) {
  std::lock_guard lock(state().mutex);
  return state().no_device ? 0 : 1;
}

// The device list is rebuilt on every call, so the no-device switch takes effect at the next
// enumeration. The device's zeroed next pointer keeps the list one entry long.
struct usb_bus* usb_get_busses(void) {
  StandIn& s = state();
  std::lock_guard lock(s.mutex);
  s.build();
  s.bus.devices = s.no_device ? nullptr : &s.device;
  return &s.bus;
}

usb_dev_handle* usb_open(struct usb_device* dev) {
  StandIn& s = state();
  std::lock_guard lock(s.mutex);
  ++s.opens;
  if (dev != &s.device || s.no_device) return nullptr;
  const int socket = open_socket(s.port);
  if (socket < 0) return nullptr;
  return new usb_dev_handle{dev, socket, s.port};
}

// Counted before the null check, so a null handle still shows as a close.
int usb_close(usb_dev_handle* dev) {
  {
    std::lock_guard lock(state().mutex);
    ++state().closes;
  }
  if (dev == nullptr) return -EINVAL;
  ::close(dev->socket);
  delete dev;
  return 0;
}

// Only interface 0 exists.
int usb_claim_interface(usb_dev_handle* dev, int interface) {
  std::lock_guard lock(state().mutex);
  ++state().claims;
  return dev != nullptr && interface == 0 ? 0 : -EINVAL;
}

int usb_release_interface(usb_dev_handle* dev, int interface) {
  std::lock_guard lock(state().mutex);
  ++state().releases;
  return dev != nullptr && interface == 0 ? 0 : -EINVAL;
}

// The failing-write switch is checked before the arguments, so it returns -EIO even for a bad
// call. Only endpoint 0x01 is accepted. The timeout is ignored: a UDP send does not wait for the
// simulator.
int usb_bulk_write(usb_dev_handle* dev, int ep, const char* bytes, int size, int /*timeout*/) {
  StandIn& s = state();
  {
    std::lock_guard lock(s.mutex);
    ++s.writes;
    if (s.failing_write) return -EIO;
  }
  if (dev == nullptr || ep != 0x01 || size < 0) return -EINVAL;
  {
    // The device stays plugged in from one test to the next, each with a
    // simulator of its own: a handle the library kept open reaches the
    // current one, with no reply of the last still queued.
    std::lock_guard lock(s.mutex);
    // Reconnects when the test's port has changed since this socket was made; the old socket and
    // any reply queued on it go away. If the new socket fails, the old one is kept and the write
    // returns -EIO.
    if (dev->port != s.port) {
      const int socket = open_socket(s.port);
      if (socket < 0) return -EIO;
      ::close(dev->socket);
      dev->socket = socket;
      dev->port = s.port;
    }
  }
  const ssize_t sent = ::send(dev->socket, bytes, static_cast<std::size_t>(size), 0);
  return sent < 0 ? -errno : static_cast<int>(sent);
}

// Waits up to timeout milliseconds for a datagram, then takes one. Under poll's rules, 0 returns
// at once and a negative timeout waits for ever. A datagram longer than 512 bytes is cut short by
// recv.
int usb_bulk_read(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout) {
  StandIn& s = state();
  {
    std::lock_guard lock(s.mutex);
    ++s.reads;
  }
  if (dev == nullptr || ep != 0x81 || size < 0) return -EINVAL;
  pollfd fd{dev->socket, POLLIN, 0};
  if (::poll(&fd, 1, timeout) <= 0) return -ETIMEDOUT;
  unsigned char frame[512];
  const ssize_t received = ::recv(dev->socket, frame, sizeof frame, 0);
  if (received < 0) return -errno;

  std::lock_guard lock(s.mutex);
  // Corruption happens before truncation, so a short read can cut the flipped byte off.
  if (received >= kFrameSize && s.corrupt_next_reply()) frame[kFrameSize - 1] ^= 0x5A;
  int length = std::min(static_cast<int>(received), size);
  if (s.short_read) {
    // A negative short-read result is returned after the datagram was taken, so that reply is lost
    // to the next read too.
    if (s.short_read_result < 0) return s.short_read_result;
    length = std::min(length, s.short_read_result);
  }
  std::memcpy(bytes, frame, static_cast<std::size_t>(length));
  return length;
}

// Counted, but it never fills the buffer; a null handle gets -EINVAL.
int usb_interrupt_read(usb_dev_handle* dev, int /*ep*/, char* /*bytes*/, int /*size*/, int /*timeout*/) {
  std::lock_guard lock(state().mutex);
  ++state().interrupt_reads;
  // The controller has no interrupt endpoint: nothing ever arrives there.
  return dev == nullptr ? -EINVAL : -ETIMEDOUT;
}

}  // extern "C"
