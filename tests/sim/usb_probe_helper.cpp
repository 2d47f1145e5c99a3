/*
 * Finds the first USB device whose vendor and product identifiers match, through the usb_* calls
 * of the libusb version the file includes, and makes one 64-byte bulk write and one 64-byte bulk
 * read on it. Each call is made in the order a library would make it: init, bus and device scans,
 * open, claim, write, read, release, close.
 */
#include "usb_probe_helper.h"

#include <usb.h>

extern "C" int usb_probe_exchange(const unsigned char* request, unsigned char* reply) {
  usb_init();
  usb_find_busses();
  usb_find_devices();
  for (struct usb_bus* bus = usb_get_busses(); bus != nullptr; bus = bus->next) {
    for (struct usb_device* device = bus->devices; device != nullptr; device = device->next) {
      // Only the first matching device is used; any later match is never reached.
      if (device->descriptor.idVendor != 0x1209 || device->descriptor.idProduct != 0x0001) continue;
      usb_dev_handle* handle = usb_open(device);
      // A matching device that does not open ends the search at once, with the same -1000 as no
      // device at all.
      if (handle == nullptr) return -1000;
      usb_claim_interface(handle, 0);
      usb_bulk_write(handle, 0x01, reinterpret_cast<const char*>(request), 64, 200);
      // The write's result is not checked, so the caller sees only the read's byte count or error
      // code.
      const int result = usb_bulk_read(handle, 0x81, reinterpret_cast<char*>(reply), 64, 200);
      usb_release_interface(handle, 0);
      usb_close(handle);
      return result;
    }
  }
  return -1000;
}
