/*
 * Carries frames over USB through libusb 0.1. open scans the buses and opens the first matching
 * device once. attempt writes the 64-byte send_frame, reads the reply into raw_reply, copies it to
 * reply and checks its checksum. After a failed attempt the link rescans and reopens. Every
 * transfer claims interface 0 on the single handle device_ and releases it afterwards.
 */
#include "usb_link.h"

#include <usb.h>

#include "library_state.h"
#include "movaris.h"
#include "movaris/protocol/frame.h"

namespace movaris::sdk {

namespace {

constexpr int kUsbFrame = static_cast<int>(protocol::kFrameSize);
constexpr int kNoHandle = 1;  // what the device functions answer without a usable handle

bool is_controller(const struct usb_device* device) {
  return device->descriptor.idVendor == kUsbVendorId && device->descriptor.idProduct == kUsbProductId;
}

char* as_bytes(std::uint8_t* buffer) { return reinterpret_cast<char*>(buffer); }

}  // namespace

// A nonzero init re-enumerates busses and devices first. Up to 100 matches are stored in bus
// order, the rest of the table is cleared, and the stored count is returned.
int UsbLink::dev_scan(int init) {
  if (init != 0) {
    usb_init();
    usb_find_busses();
    usb_find_devices();
  }
  int found = 0;
  for (struct usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next)
    for (struct usb_device* device = bus->devices; device != nullptr; device = device->next)
      if (is_controller(device) && found < MAX_MATCHING_DEVICES) devices_[static_cast<std::size_t>(found++)] = device;
  for (int i = found; i < MAX_MATCHING_DEVICES; ++i) devices_[static_cast<std::size_t>(i)] = nullptr;
  return found;
}

int UsbLink::dev_open(int index) {
  // A handle still held from before a failed attempt is given back first.
  close_device();
  // Walks the busses again rather than the devices_ table; index counts matching devices in bus
  // order, so 0 is the first one found.
  int match = 0;
  for (struct usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next)
    for (struct usb_device* device = bus->devices; device != nullptr; device = device->next) {
      if (!is_controller(device)) continue;
      if (match++ == index) {
        device_ = usb_open(device);
        return device_ != nullptr ? 0 : 1;
      }
    }
  return 1;
}

void UsbLink::close_device() {
  if (device_ != nullptr) usb_close(device_);
  device_ = nullptr;
}

int UsbLink::dev_bulk_write(int endpoint, std::uint8_t* buffer, int length, int timeout_ms) {
  if (device_ == nullptr || usb_claim_interface(device_, kUsbInterface) < 0) return kNoHandle;
  // usb_bulk_write returns the number of bytes written or a negative error. Like kNoHandle,
  // anything but 64 counts as a failed write in attempt.
  const int result = usb_bulk_write(device_, endpoint, as_bytes(buffer), length, timeout_ms);
  usb_release_interface(device_, kUsbInterface);
  return result;
}

int UsbLink::claimed_read(UsbRead read, int endpoint, std::uint8_t* buffer, int length, int timeout_ms) {
  if (device_ == nullptr) return kNoHandle;
  if (usb_claim_interface(device_, kUsbInterface) < 0) {
    close_device();
    return kNoHandle;
  }
  const int result = read(device_, endpoint, as_bytes(buffer), length, timeout_ms);
  usb_release_interface(device_, kUsbInterface);
  return result;
}

int UsbLink::dev_bulk_read(int endpoint, std::uint8_t* buffer, int length, int timeout_ms) {
  return claimed_read(usb_bulk_read, endpoint, buffer, length, timeout_ms);
}

int UsbLink::dev_interrupt_read(int endpoint, std::uint8_t* buffer, int length, int timeout_ms) {
  return claimed_read(usb_interrupt_read, endpoint, buffer, length, timeout_ms);
}

int UsbLink::open(LibraryState&) {
  // opened_ latches on the first success, so later calls return OK without scanning. Recovery from
  // a lost device goes through after_failed_attempt.
  if (!opened_ && dev_scan(1) > 0 && dev_open(0) == 0) opened_ = true;
  return opened_ ? MOVARIS_RC_OK : MOVARIS_RC_NO_LINK;
}

AttemptOutcome UsbLink::attempt(LibraryState& s, bool await_reply) {
  const int timeout = scaled_ms(s.usb_timeout_ms);
  if (dev_bulk_write(kEndpointOut, s.send_frame.data(), kUsbFrame, timeout) != kUsbFrame) {
    ++s.iWrite_Err_count;
    // After a failed write, a short interrupt read (50 ms before scaling) is made and its result
    // is ignored.
    dev_interrupt_read(kEndpointOut, s.raw_reply.data(), kUsbFrame, scaled_ms(kDrainTimeoutMs));
    return {false, MOVARIS_RC_EXCHANGE_FAILED};
  }
  if (!await_reply) return {true, MOVARIS_RC_OK};
  const int got = dev_bulk_read(kEndpointIn, s.raw_reply.data(), kUsbFrame, timeout);
  // The byte count is folded into the code: 10 bytes give MOVARIS_RC_SHORT_READ + 640, and a
  // libusb error of -1 gives MOVARIS_RC_SHORT_READ - 64.
  if (got != kUsbFrame) return {false, MOVARIS_RC_SHORT_READ + kUsbFrame * got};
  // reply changes only after a full 64-byte read. A frame with a bad checksum is still copied into
  // reply before the check fails.
  s.reply = s.raw_reply;
  if (!protocol::checksum_matches(s.reply.data())) {
    ++s.iRead_Err_count;
    return {false, MOVARIS_RC_BAD_CHECKSUM};
  }
  // A reply still marked pending is no reply; after the last attempt the
  // caller sees that status.
  return {s.reply[protocol::kStatusByte] != protocol::REPLY_PENDING, MOVARIS_RC_OK};
}

void UsbLink::after_failed_attempt(LibraryState&) {
  // dev_open closes any handle still held before it opens device 0 again.
  if (dev_scan(1) > 0) dev_open(0);
}

UsbLink& usb_link() {
  // Never destroyed, like the state record: callers may still be inside an
  // export while the process exits.
  static UsbLink& link = *new UsbLink;
  return link;
}

}  // namespace movaris::sdk
