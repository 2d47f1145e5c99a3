#include "usb_link.h"

#include <usb.h>

#include "movaris/protocol/frame.h"

namespace movaris::sdk {

namespace {

bool is_controller(const struct usb_device* device) {
  return device->descriptor.idVendor == kUsbVendorId && device->descriptor.idProduct == kUsbProductId;
}

void close_device(LibraryState& s) {
  if (s.device != nullptr) usb_close(s.device);
  s.device = nullptr;
}

char* as_bytes(std::uint8_t* buffer) { return reinterpret_cast<char*>(buffer); }

}  // namespace

int dev_scan(int init) {
  LibraryState& s = state();
  if (init != 0) {
    usb_init();
    usb_find_busses();
    usb_find_devices();
  }
  int found = 0;
  for (struct usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next)
    for (struct usb_device* device = bus->devices; device != nullptr; device = device->next)
      if (is_controller(device) && found < MAX_MATCHING_DEVICES) s.devices[static_cast<std::size_t>(found++)] = device;
  for (int i = found; i < MAX_MATCHING_DEVICES; ++i) s.devices[static_cast<std::size_t>(i)] = nullptr;
  return found;
}

int dev_open(int index) {
  LibraryState& s = state();
  // A handle still held from before a failed attempt is given back first.
  close_device(s);
  int match = 0;
  for (struct usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next)
    for (struct usb_device* device = bus->devices; device != nullptr; device = device->next) {
      if (!is_controller(device)) continue;
      if (match++ == index) {
        s.device = usb_open(device);
        return s.device != nullptr ? 0 : 1;
      }
    }
  return 1;
}

int dev_bulk_write(int, int endpoint, std::uint8_t* buffer, int length, int timeout_ms) {
  LibraryState& s = state();
  if (s.device == nullptr || usb_claim_interface(s.device, kUsbInterface) < 0) return 1;
  const int result = usb_bulk_write(s.device, endpoint, as_bytes(buffer), length, timeout_ms);
  usb_release_interface(s.device, kUsbInterface);
  return result;
}

int dev_bulk_read(int, int endpoint, std::uint8_t* buffer, int length, int timeout_ms) {
  LibraryState& s = state();
  if (s.device == nullptr) return 1;
  if (usb_claim_interface(s.device, kUsbInterface) < 0) {
    close_device(s);
    return 1;
  }
  const int result = usb_bulk_read(s.device, endpoint, as_bytes(buffer), length, timeout_ms);
  usb_release_interface(s.device, kUsbInterface);
  return result;
}

int dev_interrupt_read(int, int endpoint, std::uint8_t* buffer, int length, int timeout_ms) {
  LibraryState& s = state();
  if (s.device == nullptr) return 1;
  if (usb_claim_interface(s.device, kUsbInterface) < 0) {
    close_device(s);
    return 1;
  }
  const int result = usb_interrupt_read(s.device, endpoint, as_bytes(buffer), length, timeout_ms);
  usb_release_interface(s.device, kUsbInterface);
  return result;
}

int usb_exchange_frame() {
  LibraryState& s = state();
  constexpr int kFrame = static_cast<int>(protocol::kFrameSize);
  if (dev_bulk_write(0, kEndpointOut, s.send_frame.data(), kFrame, scaled_ms(s.usb_timeout_ms)) != kFrame) {
    ++s.iWrite_Err_count;
    dev_interrupt_read(0, kEndpointOut, s.raw_reply.data(), kFrame, scaled_ms(kDrainTimeoutMs));
    return 1;
  }
  if (s.no_reply != 0) return 0;
  const int got = dev_bulk_read(0, kEndpointIn, s.raw_reply.data(), kFrame, scaled_ms(s.usb_timeout_ms));
  if (got != kFrame) return 100 + 64 * got;
  s.reply = s.raw_reply;
  if (!protocol::checksum_matches(s.reply.data())) {
    ++s.iRead_Err_count;
    return 4;
  }
  return 0;
}

void UsbLink::prepare(LibraryState& s) {
  if (s.usb_opened != 0) return;
  if (dev_scan(1) > 0 && dev_open(0) == 0)
    s.usb_opened = 1;
  else
    s.set_transport(TRANSPORT_NETWORK);
}

AttemptOutcome UsbLink::attempt(LibraryState& s) {
  const int result = usb_exchange_frame();
  const bool answered = s.no_reply != 0 || s.reply[protocol::kStatusByte] != protocol::REPLY_PENDING;
  return {result == 0 && answered, result};
}

void UsbLink::after_failed_attempt(LibraryState&) {
  if (dev_scan(1) > 0) dev_open(0);
}

UsbLink& usb_link() {
  static UsbLink link;
  return link;
}

}  // namespace movaris::sdk
