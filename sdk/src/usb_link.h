// The USB transport through the libusb 0.1 interface: the controller is the
// first device with our vendor / product identifiers; interface 0 is claimed
// around every single transfer; frames go out on endpoint 0x01 and come back
// on 0x81. The link owns the table of matching devices and the one open
// device handle.
#pragma once

#include <array>
#include <cstdint>

#include "transport.h"

struct usb_device;
struct usb_dev_handle;

namespace movaris::sdk {

// pid.codes test identifiers; the controller's firmware reports the same.
inline constexpr std::uint16_t kUsbVendorId = 0x1209;
inline constexpr std::uint16_t kUsbProductId = 0x0001;
inline constexpr int kUsbInterface = 0;
inline constexpr int kEndpointOut = 0x01;
inline constexpr int kEndpointIn = 0x81;
inline constexpr int kDrainTimeoutMs = 50;
inline constexpr int MAX_MATCHING_DEVICES = 100;

class UsbLink final : public Transport {
 public:
  // Scans and opens matching device 0 on the first use; MOVARIS_RC_NO_LINK
  // when there is none (the exchange then moves to the network).
  int open(LibraryState& s) override;
  void start_exchange(LibraryState&) override {}
  // One attempt: MOVARIS_RC_OK, MOVARIS_RC_EXCHANGE_FAILED (write failed),
  // MOVARIS_RC_SHORT_READ + 64 x n (the read brought n bytes) or
  // MOVARIS_RC_BAD_CHECKSUM.
  AttemptOutcome attempt(LibraryState& s, bool await_reply) override;
  // Scans and opens the device again.
  void after_failed_attempt(LibraryState& s) override;
  bool is_network() const override { return false; }

 private:
  // The device functions: the number of matching devices; 0 opened, 1 not;
  // the libusb result of a transfer, or 1 when there is no handle or the
  // interface cannot be claimed (the reads then also close the device).
  int dev_scan(int init);
  int dev_open(int index);
  int dev_bulk_write(int endpoint, std::uint8_t* buffer, int length, int timeout_ms);
  int dev_bulk_read(int endpoint, std::uint8_t* buffer, int length, int timeout_ms);
  int dev_interrupt_read(int endpoint, std::uint8_t* buffer, int length, int timeout_ms);
  // A read with interface 0 claimed around it.
  using UsbRead = int (*)(usb_dev_handle*, int, char*, int, int);
  int claimed_read(UsbRead read, int endpoint, std::uint8_t* buffer, int length, int timeout_ms);
  void close_device();

  bool opened_ = false;  // usb_opened: set once, never cleared
  std::array<usb_device*, MAX_MATCHING_DEVICES> devices_{};
  usb_dev_handle* device_ = nullptr;
};

UsbLink& usb_link();

}  // namespace movaris::sdk
