// The USB transport through the libusb 0.1 interface: the controller is the
// first device with our vendor / product identifiers; interface 0 is claimed
// around every single transfer; frames go out on endpoint 0x01 and come back
// on 0x81.
#pragma once

#include <cstdint>

#include "exchange.h"

namespace movaris::sdk {

// pid.codes test identifiers; the controller's firmware reports the same.
inline constexpr std::uint16_t kUsbVendorId = 0x1209;
inline constexpr std::uint16_t kUsbProductId = 0x0001;
inline constexpr int kUsbInterface = 0;
inline constexpr int kEndpointOut = 0x01;
inline constexpr int kEndpointIn = 0x81;
inline constexpr int kDrainTimeoutMs = 50;

// Device functions: the libusb result, or 1 when there is no handle or the
// interface cannot be claimed (the reads then also close the device).
int dev_scan(int init);
int dev_open(int index);
int dev_bulk_write(int index, int endpoint, std::uint8_t* buffer, int length, int timeout_ms);
int dev_bulk_read(int index, int endpoint, std::uint8_t* buffer, int length, int timeout_ms);
int dev_interrupt_read(int index, int endpoint, std::uint8_t* buffer, int length, int timeout_ms);

// One USB attempt: 0, 1 (write failed), 100 + 64 x n (short read) or 4 (bad checksum).
int usb_exchange_frame();

class UsbLink final : public Transport {
 public:
  // Opens the device on the first use; without one the exchange moves to the
  // network (still making its USB attempts, which fail at once).
  void prepare(LibraryState& s);
  AttemptOutcome attempt(LibraryState& s) override;
  void after_failed_attempt(LibraryState& s) override;
  bool is_network() const override { return false; }
};

UsbLink& usb_link();

}  // namespace movaris::sdk
